# The samples of twosample_ttest_bench.cpp, timed in R for comparison:
# Rscript bench/twosample_ttest_timing.R
n <- 500000
w <- ((1:(2 * n)) * 7919) %% 1000003 / 7
x <- w[1:n]
y <- w[(n + 1):(2 * n)]
print(system.time(for (k in 1:10) { t.test(y, x, var.equal = TRUE); t.test(y, x); var.test(x, y) }) / 10)
