# The peer of procedures_cumulative_frequency_bench.cpp: R on the same 10^6
# values, x = ((1:n) * 7919) %% 1000003 / 7 (SpreadValues). The
# computation: sort, mean, sd and the ecdf with its percentages at the
# values; the paint: plot(ecdf(x)) with every point and the normal
# distribution function into a 1200 x 900 png(). Run by hand:
# Rscript bench/procedures_cumulative_frequency_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7
compute <- function() {
  s <- sort(x)
  F <- ecdf(s)
  list(mean(s), sd(s), 100 * F(s))
}
paint <- function() {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  s <- sort(x)
  plot(s, 100 * (seq_len(n) - 0.5) / n, type = "o", pch = 20)
  curve(100 * pnorm((x - mean(s)) / sd(s)), add = TRUE)
  dev.off()
  unlink(f)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
t2 <- system.time(for (k in seq_len(repeats)) paint())[["elapsed"]]
cat(sprintf("cumulative compute  %8.1f ms\n", 1000 * t1 / repeats))
cat(sprintf("cumulative paint    %8.1f ms\n", 1000 * t2 / repeats))
