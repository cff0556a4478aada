# The peers of worksheet_store_bench.cpp in R: two columns of 10^6 uniform
# numbers reordered by the first (order() and indexing), and the first
# 100,000 rows of ten such columns deleted. Run by hand:
# Rscript bench/worksheet_store_timing.R
set.seed(7)
d <- data.frame(a = runif(1e6), b = runif(1e6))
repeats <- 5
elapsed <- system.time(for (r in seq_len(repeats)) s <- d[order(d$a), ])[["elapsed"]]
cat(sprintf("sort 10^6 rows on numbers     %8.1f ms\n", 1000 * elapsed / repeats))
wide <- as.data.frame(matrix(runif(1e7), ncol = 10))
elapsed <- system.time(for (r in seq_len(repeats)) s <- wide[-(1:100000), ])[["elapsed"]]
cat(sprintf("delete 10^5 rows of 10^6 x 10 %8.1f ms\n", 1000 * elapsed / repeats))
