# The peers of statsupport_rank_tools_bench.cpp on the same values: rank
# (ties averaged) and scale of 1,048,575 values.
# Run by hand: Rscript bench/statsupport_rank_tools_timing.R
x <- ((1:1048575) * 7919) %% 100003 / 100
repeats <- 10
elapsed <- system.time(for (r in seq_len(repeats))
  r1 <- rank(x, ties.method = "average"))[["elapsed"]]
cat(sprintf("rank of 1,048,575 values   %8.1f ms\n", 1000 * elapsed / repeats))
elapsed <- system.time(for (r in seq_len(repeats))
  z <- as.vector(scale(x)))[["elapsed"]]
cat(sprintf("scale of 1,048,575 values  %8.1f ms\n", 1000 * elapsed / repeats))
