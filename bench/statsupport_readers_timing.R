# The peer of the sort in statsupport_readers_bench.cpp: order() of 10^6
# normal numbers, and the values, row numbers and groups put in that order.
# Run by hand: Rscript bench/statsupport_readers_timing.R
set.seed(5)
x <- rnorm(1e6)
rows <- seq_len(1e6)
groups <- as.raw(rows %% 5 + 1)
repeats <- 10
elapsed <- system.time(for (r in seq_len(repeats)) {
  o <- order(x)
  sx <- x[o]; sr <- rows[o]; sg <- groups[o]
})[["elapsed"]]
cat(sprintf("order and three gathers %8.1f ms\n", 1000 * elapsed / repeats))
