# The peer of procedures_summary_line_bench.cpp: R computing the statistics
# of the Summary statistics line on the same 10^6 values,
# ((1:n) * 7919) %% 1000003 / 7 + 1: size, lowest and highest, mean with its
# t interval, geometric and harmonic means with their intervals, median,
# variance, sd, se and cv, skewness and kurtosis with the D'Agostino-Pearson
# test, the 10% trimmed mean and the eight percentiles (type 2, which gives
# the line's values). Run by hand: Rscript bench/procedures_summary_line_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7 + 1
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "dagostino_pearson.R"))
line <- function(x) {
  n <- length(x); r <- range(x); m <- mean(x); s <- sd(x); se <- s / sqrt(n)
  tq <- qt(0.975, n - 1)
  lg <- log(x); gm <- exp(mean(lg) + c(0, -1, 1) * tq * sd(lg) / sqrt(n))
  inv <- 1 / x; hm <- 1 / (mean(inv) + c(0, 1, -1) * tq * sd(inv) / sqrt(n))
  q <- quantile(x, c(2.5, 5, 10, 25, 50, 75, 90, 95, 97.5) / 100, type = 2)
  list(n, r, m + c(0, -1, 1) * tq * se, gm, hm, q, s^2, s, se, s / m, dagostino(x), mean(x, trim = 0.05))
}
repeats <- 10
elapsed <- system.time(for (k in seq_len(repeats)) out <- line(x))[["elapsed"]]
cat(sprintf("summary statistics line %8.1f ms\n", 1000 * elapsed / repeats))
