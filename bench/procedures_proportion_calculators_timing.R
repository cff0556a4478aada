# The R peer of procedures_proportion_calculators_bench.cpp: fisher.test of
# the table 510000, 490000 / 495000, 505000 (N = 2 * 10^6) and the exact
# McNemar P binom.test(min(b, c), b + c) with b + c = 10^7 (run by hand:
# Rscript procedures_proportion_calculators_timing.R).
m <- matrix(c(510000, 495000, 490000, 505000), 2)
for (k in 1:3) {
  cat("fisher N=2e6", system.time(p1 <- fisher.test(m)$p.value)[["elapsed"]], "s P", p1, "\n")
  cat("binom b+c=1e7", system.time(p2 <- binom.test(4998000, 10000000)$p.value)[["elapsed"]], "s P", p2, "\n")
}
