# The peer of worksheet_vectorised_bench.cpp: A and B 1,048,575 uniform
# numbers (0 to 20) in a data frame, and the vectorised forms of the
# worksheet's formulas assigned into its column C: A+B*2, and
# IF(A>0,LOG(A),0) (LOG is the common logarithm). Run by hand:
# Rscript bench/worksheet_vectorised_timing.R
set.seed(7)
rows <- 1048575
d <- data.frame(A = runif(rows, 0, 20), B = runif(rows, 0, 20))
repeats <- 20
elapsed <- system.time(for (r in seq_len(repeats)) d$C <- d$A + d$B * 2)[["elapsed"]]
cat(sprintf("A+B*2            %8.2f ms\n", 1000 * elapsed / repeats))
elapsed <- system.time(for (r in seq_len(repeats)) d$C <- ifelse(d$A > 0, log10(d$A), 0))[["elapsed"]]
cat(sprintf("IF(A>0,LOG(A),0) %8.2f ms\n", 1000 * elapsed / repeats))
