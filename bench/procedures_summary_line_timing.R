# The peer of procedures_summary_line_bench.cpp: R computing the statistics
# of the Summary statistics line on the same 10^6 values,
# ((1:n) * 7919) %% 1000003 / 7 + 1: size, lowest and highest, mean with its
# t interval, geometric and harmonic means with their intervals, median,
# variance, sd, se and cv, skewness and kurtosis with the D'Agostino-Pearson
# test, the 10% trimmed mean and the eight percentiles (type 2, which gives
# the line's values). Run by hand: Rscript bench/procedures_summary_line_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7 + 1
dagostino <- function(x) {
  n <- length(x); d <- x - mean(x); m2 <- mean(d^2)
  g1 <- mean(d^3) / m2^1.5; g2 <- mean(d^4) / m2^2
  y <- g1 * sqrt((n + 1) * (n + 3) / (6 * (n - 2)))
  b2 <- 3 * (n^2 + 27 * n - 70) * (n + 1) * (n + 3) / ((n - 2) * (n + 5) * (n + 7) * (n + 9))
  w <- sqrt(-1 + sqrt(2 * (b2 - 1))); delta <- 1 / sqrt(log(w))
  zs <- delta * log(y / sqrt(2 / (w^2 - 1)) + sqrt((y / sqrt(2 / (w^2 - 1)))^2 + 1))
  eb2 <- 3 * (n - 1) / (n + 1)
  vb2 <- 24 * n * (n - 2) * (n - 3) / ((n + 1)^2 * (n + 3) * (n + 5))
  xk <- (g2 - eb2) / sqrt(vb2)
  sb1 <- 6 * (n^2 - 5 * n + 2) / ((n + 7) * (n + 9)) * sqrt(6 * (n + 3) * (n + 5) / (n * (n - 2) * (n - 3)))
  a <- 6 + 8 / sb1 * (2 / sb1 + sqrt(1 + 4 / sb1^2))
  zk <- ((1 - 2 / (9 * a)) - ((1 - 2 / a) / (1 + xk * sqrt(2 / (a - 4))))^(1 / 3)) / sqrt(2 / (9 * a))
  pchisq(zs^2 + zk^2, 2, lower.tail = FALSE)
}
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
