# R's time for the summary of the data kernels_summary_bench measures:
# Rscript bench/kernels_summary_timing.R
x <- ((1:1000000) * 7919) %% 1000003 / 7
print(system.time(for (i in 1:10) { summary(x); sd(x) }) / 10)
