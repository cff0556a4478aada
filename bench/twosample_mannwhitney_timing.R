# The samples of twosample_mannwhitney_bench.cpp, timed in R for comparison:
# Rscript bench/twosample_mannwhitney_timing.R
n <- 500000
w <- ((1:(2 * n)) * 7919) %% 1000003 / 7
x <- w[1:n]
y <- w[(n + 1):(2 * n)]
print(system.time(r <- wilcox.test(y, x, conf.int = TRUE)))
print(r$estimate)
print(r$conf.int)
