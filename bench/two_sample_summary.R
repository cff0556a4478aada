# What the two-sample lines compute for each sample before their tests, in
# R: size, lowest and highest, mean with its t interval, variance, sd, se
# and cv, the median with its binomial interval, the eight percentiles
# (type 2, which gives the lines' values), skewness and kurtosis. Sourced
# by twosample_ttest_timing.R and twosample_mannwhitney_timing.R.
sample_summary <- function(x) {
  n <- length(x); r <- range(x); m <- mean(x); s <- sd(x); se <- s / sqrt(n)
  tq <- qt(0.975, n - 1)
  q <- quantile(x, c(2.5, 5, 10, 25, 50, 75, 90, 95, 97.5) / 100, type = 2)
  k <- qbinom(c(0.025, 0.975), n, 0.5)
  ci <- sort(x, partial = c(k[1], k[2] + 1))[c(k[1], k[2] + 1)]
  d <- x - m; m2 <- mean(d^2)
  list(n, r, m + c(0, -1, 1) * tq * se, s^2, s, se, s / m, q, ci,
       mean(d^3) / m2^1.5, mean(d^4) / m2^2)
}
# The D'Agostino-Pearson omnibus test, as the lines run it on residuals.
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
