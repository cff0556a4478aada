# The peer of worksheet_summary_bench.cpp: summary() and sd() of 1,048,575
# normal numbers (mean 70, sd 12). Run by hand:
# Rscript bench/worksheet_summary_timing.R
set.seed(11)
x <- rnorm(1048575, 70, 12)
repeats <- 10
elapsed <- system.time(for (r in seq_len(repeats)) { s <- summary(x); d <- sd(x) })[["elapsed"]]
cat(sprintf("summary + sd %8.1f ms\n", 1000 * elapsed / repeats))
