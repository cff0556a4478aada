# The column of summary_compute_bench.cpp, timed in R for comparison:
# Rscript bench/summary_compute_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7 + 1
print(system.time(for (k in 1:10) { summary(x); sd(x) }) / 10)
