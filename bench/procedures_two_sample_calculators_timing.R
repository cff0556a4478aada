# The R peer of procedures_two_sample_calculators_bench.cpp: the three
# comparisons over the same 10^6 sets, vectorised (run by hand:
# Rscript bench/procedures_two_sample_calculators_timing.R).
i <- 1:1000000
n1 <- 4 + (i * 7919) %% 2e9
n2 <- 4 + (i * 104729) %% 2e9
time <- function(label, expr) {
  cat(sprintf("%-40s %9.1f ms\n", label, 1000 * system.time(expr)[["elapsed"]]))
}
time("correlation comparisons", {
  r2 <- 0.2 + 1e-7 * (i %% 1000)
  z <- (1.1513 * log10(3) - 1.1513 * log10((1 + r2) / (1 - r2))) / sqrt(1 / (n1 - 3) + 1 / (n2 - 3))
  p <- 2 * pnorm(-abs(z))
})
time("standard deviation comparisons", {
  s1 <- 1 + 1e-4 * (i %% 100)
  F <- s1^2
  p <- 2 * pmin(pf(F, n1 - 1, n2 - 1), pf(F, n1 - 1, n2 - 1, lower.tail = FALSE))
})
time("coefficient of variation comparisons", {
  c1 <- (10 + 1e-3 * (i %% 100)) / 100; c2 <- 0.1
  V1 <- c1^2 / (1 + c1^2 * (n1 - 1) / n1); V2 <- c2^2 / (1 + c2^2 * (n2 - 1) / n2)
  up <- n2 < n1
  F <- ifelse(up, V1 / V2, V2 / V1); a <- ifelse(up, n1 - 1, n2 - 1); b <- ifelse(up, n2 - 1, n1 - 1)
  p <- 2 * pf(F, a, b, lower.tail = FALSE); p <- ifelse(p > 1, 2 - p, p)
})
