# The R peer of procedures_diagnostic_calculators_bench.cpp: the exact
# intervals of the diagnostic test of 900000000, 200000000 / 100000000,
# 800000000 (N = 2 * 10^9), binom.test for sensitivity, specificity and the
# prevalence and Clopper-Pearson by qbeta for the single cut-off area, then
# the table with a non-whole area (run by hand:
# Rscript procedures_diagnostic_calculators_timing.R).
exact <- function(x, n) c(qbeta(0.025, x, n - x + 1), qbeta(0.975, x + 1, n - x))
page <- function(a, b, c, d) {
  D <- a + c; H <- b + d; N <- D + H
  se <- binom.test(a, D)$conf.int; sp <- binom.test(d, H)$conf.int
  area <- exact((a / D + d / H) / 2 * N, N)
  prev <- binom.test(D, N)$conf.int
  c(se, sp, area, prev)
}
for (k in 1:3) {
  cat("diagnostic N=2e9", system.time(r1 <- page(900000000, 200000000, 100000000, 800000000))[["elapsed"]], "s\n")
  cat("fractional area", system.time(r2 <- page(700000001, 300000000, 299999999, 700000000))[["elapsed"]], "s\n")
}
print(r1, digits = 15)
