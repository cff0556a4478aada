# The R peer of procedures_summary_data_calculators_bench.cpp: the one-mean
# t-test and the pooled two-sample t-test from summary figures, vectorised
# over the same 10^6 input sets (run by hand:
# Rscript procedures_summary_data_calculators_timing.R).
i <- 0:(1e6 - 1)
m <- 10 + (i %% 97) / 10; s <- 1 + (i %% 13) / 4; n <- 5 + i %% 200
one_mean <- function() {
  df <- n - 1; se <- s / sqrt(n); q <- qt(0.975, df)
  t <- abs(sqrt(n) * (m - 10) / s)
  list(lo = m - q * se, hi = m + q * se, p = 2 * pt(-t, df))
}
two_means <- function() {
  m2 <- m + 0.5; s2 <- 1.1 * s; n2 <- n + 3
  df <- n + n2 - 2; v <- ((n - 1) * s^2 + (n2 - 1) * s2^2) / df
  se <- sqrt(v / n + v / n2); d <- m2 - m; q <- qt(0.975, df); t <- d / se
  list(d = d, sd = sqrt(v), lo = d - q * se, hi = d + q * se, p = 2 * pt(-abs(t), df))
}
for (k in 1:3) {
  cat("one mean 1e6", system.time(one_mean())[["elapsed"]], "s\n")
  cat("two means 1e6", system.time(two_means())[["elapsed"]], "s\n")
}
