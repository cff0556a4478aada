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
source(file.path(here, "dagostino_pearson.R"))
