# The R peer of procedures_diagnostic_calculators_bench.cpp: the exact
# intervals of the diagnostic test of 900000000, 200000000 / 100000000,
# 800000000 (N = 2 * 10^9) and of a table whose single cut-off area has a
# non-whole x = area N (run by hand:
# Rscript procedures_diagnostic_calculators_timing.R).
# The limits are the qbeta calls binom.test makes for its conf.int; the
# whole binom.test is not timed, since at n = 10^9 its P value (which the
# page does not show) builds vectors of n / 2 densities, gigabytes in size.
exact <- function(x, n) c(qbeta(0.025, x, n - x + 1), qbeta(0.975, x + 1, n - x))
page <- function(a, b, c, d) {
  D <- a + c; H <- b + d; N <- D + H
  se <- a / D; sp <- d / H
  auc <- (se + sp) / 2
  lr <- c(se / (1 - sp), (1 - se) / sp)
  c(exact(a, D), exact(d, H), exact(auc * N, N), exact(D, N), lr)
}
for (k in 1:5) {
  cat("diagnostic N=2e9", system.time(for (i in 1:1000) r1 <- page(900000000, 200000000, 100000000, 800000000))[["elapsed"]],
      "ms per page\n")
  cat("fractional area", system.time(for (i in 1:1000) r2 <- page(700000001, 300000000, 299999999, 700000000))[["elapsed"]],
      "ms per page\n")
}
print(r1, digits = 17)
print(r2, digits = 17)
