# The sheet of procedures_frequency_tables_bench.cpp, timed in R for
# comparison: Rscript bench/procedures_frequency_tables_timing.R
# 24 variables of 10^6 rows against a grouping of 10 categories: table(g, x)
# and the chi-squared test of each table.
n <- 1000000
i <- 1:n
g <- i %% 10 + 1
X <- lapply(0:23, function(j) ((i * (7919 + 2 * j)) %% 1000003) %% (3 + j %% 5))
elapsed <- system.time(for (x in X) {
  t <- table(g, x)
  chisq.test(t, correct = FALSE)
})[["elapsed"]]
cat(sprintf("%-55s %9.1f ms\n", "24 x 10^6: table(g, x) and chisq.test", 1000 * elapsed))
