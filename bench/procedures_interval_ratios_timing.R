# The peer of procedures_interval_ratios_bench.cpp: R on the same 10^6
# cases, x = ((1:n) * 7919) %% 1000003 / 7 (SpreadValues) and d = 1 for
# every third case. The computation: sort, the intervals of pretty(), and
# the counts of table(cut(...), d). Run by hand:
# Rscript bench/procedures_interval_ratios_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7
d <- as.integer((1:n) %% 3 == 0)
compute <- function() {
  o <- order(x)
  s <- x[o]
  breaks <- pretty(range(s), n = 10)
  table(cut(s, breaks, right = TRUE, include.lowest = TRUE), d[o])
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
cat(sprintf("interval ratios compute %8.1f ms\n", 1000 * t1 / repeats))
