# The peer of procedures_correlation_table_bench.cpp: R's correlation of
# every pair of 24 variables of 10^5 rows with pairwise complete
# observations, Pearson's and Spearman's, variable j being
# ((1:n) * (7919 + 2 j)) %% 1000003 / 7 + 1. The table also gives each
# pair's P, which cor does not. Run by hand:
# Rscript bench/procedures_correlation_table_timing.R
n <- 1e5
d <- sapply(0:23, function(j) ((1:n) * (7919 + 2 * j)) %% 1000003 / 7 + 1)
for (m in c("pearson", "spearman")) {
  elapsed <- system.time(r <- cor(d, use = "pairwise.complete.obs", method = m))[["elapsed"]]
  cat(sprintf("correlation table, %s: %8.1f ms\n", m, 1000 * elapsed))
}
