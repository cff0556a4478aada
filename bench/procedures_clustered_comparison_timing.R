# The peer of procedures_clustered_comparison_bench.cpp: R on the same 10^6
# values x = ((1:n) * 7919) %% 1000003 / 7 (SpreadValues) with the factors
# a = ((i * 7) %% 32) + 1 and b = ((i * 3) %% 8) + 1 for i = 0 .. n - 1.
# The computation: tapply() of quantile(type = 5) of the quartiles per
# cell; the paint: boxplot(x ~ b + a) of the 256 cells into a 1200 x 900
# png(). Run by hand: Rscript bench/procedures_clustered_comparison_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7
i <- 0:(n - 1)
a <- (i * 7) %% 32 + 1
b <- (i * 3) %% 8 + 1
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats))
  out <- tapply(x, list(a, b), quantile, probs = c(.25, .5, .75), type = 5))[["elapsed"]]
t2 <- system.time(for (k in seq_len(repeats)) {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  boxplot(x ~ b + a)
  dev.off()
  unlink(f)
})[["elapsed"]]
cat(sprintf("256 cells compute     %8.1f ms\n", 1000 * t1 / repeats))
cat(sprintf("256 cells paint       %8.1f ms\n", 1000 * t2 / repeats))
