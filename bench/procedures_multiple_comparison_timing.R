# The peer of procedures_multiple_comparison_bench.cpp: R on the same 10^6
# values x = ((1:n) * 7919) %% 1000003 / 7 (SpreadValues) with the groups
# ((i * 7) %% 10) + 1 and ((i * 7919) %% 10^5) + 1 for i = 0 .. n - 1.
# The computation: tapply() of quantile(type = 5) of the quartiles per
# group; the paint: boxplot(x ~ g) of the 10 groups into a 1200 x 900
# png(), once alone and once with stripchart() of every point. Run by hand: Rscript bench/procedures_multiple_comparison_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7
i <- 0:(n - 1)
few <- (i * 7) %% 10 + 1
many <- (i * 7919) %% 100000 + 1
q <- function(g) tapply(x, g, quantile, probs = c(.25, .5, .75), type = 5)
paint <- function(points = FALSE) {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  boxplot(x ~ few)
  if (points) stripchart(x ~ few, vertical = TRUE, add = TRUE, pch = 1)
  dev.off()
  unlink(f)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- q(few))[["elapsed"]]
t2 <- system.time(for (k in seq_len(repeats)) out <- q(many))[["elapsed"]]
t3 <- system.time(for (k in seq_len(repeats)) paint())[["elapsed"]]
t4 <- system.time(for (k in seq_len(repeats)) paint(TRUE))[["elapsed"]]
cat(sprintf("ten groups compute    %8.1f ms\n", 1000 * t1 / repeats))
cat(sprintf("10^5 groups compute   %8.1f ms\n", 1000 * t2 / repeats))
cat(sprintf("ten groups paint      %8.1f ms\n", 1000 * t3 / repeats))
cat(sprintf("with every point      %8.1f ms\n", 1000 * t4 / repeats))
