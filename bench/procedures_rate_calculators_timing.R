# The R peer of procedures_rate_calculators_bench.cpp: the exact intervals
# of the two rates and of their ratio for K1 = 2e9, K2 = 1.999e9 events in
# 1e12 units each (run by hand: Rscript bench/procedures_rate_calculators_timing.R).
# poisson.test itself cannot run at these counts: its two-sided P of the
# ratio (binom.test) asks for a vector of 7,000 GB. Its intervals are
# written out as poisson.test and binom.test make them, with qgamma and
# qbeta.
k1 <- 2e9; k2 <- 1.999e9; t1 <- 1e12; t2 <- 1e12
for (k in 1:5) {
  e <- system.time(for (rep in 1:1000) {
    a <- c(qgamma(0.025, k1), qgamma(0.975, k1 + 1)) / t1
    b <- c(qgamma(0.025, k2), qgamma(0.975, k2 + 1)) / t2
    p <- c(qbeta(0.025, k1, k2 + 1), qbeta(0.975, k1 + 1, k2))
    r <- p / (1 - p) * t2 / t1
  })[["elapsed"]]
  cat(sprintf("rate comparison at 2e9 events: %8.4f ms a call (ratio %.12g to %.12g)\n", e, r[1], r[2]))
}
