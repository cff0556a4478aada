# The peer of worksheet_store_bench.cpp's row sort: two columns of 10^6
# uniform numbers reordered by the first, as order() and indexing do it.
# Run by hand: Rscript bench/worksheet_sort_timing.R
set.seed(7)
d <- data.frame(a = runif(1e6), b = runif(1e6))
repeats <- 5
elapsed <- system.time(for (r in seq_len(repeats)) s <- d[order(d$a), ])[["elapsed"]]
cat(sprintf("sort 10^6 rows on numbers %8.1f ms\n", 1000 * elapsed / repeats))
