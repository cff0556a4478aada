# The peer of procedures_histogram_bench.cpp: R on the same 10^6 values,
# x = ((1:n) * 7919) %% 1000003 / 7 (SpreadValues). The computation:
# sort, mean, sd, the distinct count and hist(x, plot = FALSE). Run by
# hand: Rscript bench/procedures_histogram_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7
compute <- function() {
  s <- sort(x)
  list(mean(s), sd(s), length(unique(s)), hist(s, plot = FALSE)$counts)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
cat(sprintf("histogram compute %8.1f ms\n", 1000 * t1 / repeats))
