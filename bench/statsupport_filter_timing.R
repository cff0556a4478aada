# The peer of statsupport_filter_bench.cpp: the values of a where
# a > 0 & b < 5, a and b 10^6 normal numbers (mean 3, sd 4), by logical
# indexing. Run by hand: Rscript bench/statsupport_filter_timing.R
set.seed(5)
n <- 1e6
a <- rnorm(n, 3, 4)
b <- rnorm(n, 3, 4)
repeats <- 20
elapsed <- system.time(for (r in seq_len(repeats)) x <- a[a > 0 & b < 5])[["elapsed"]]
cat(sprintf("filter %8.2f ms, %d rows kept\n", 1000 * elapsed / repeats, length(x)))
