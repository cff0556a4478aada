# The samples of twosample_mannwhitney_bench.cpp, timed in R for comparison:
# Rscript bench/twosample_mannwhitney_timing.R
# First the test alone (wilcox.test with the Hodges-Lehmann estimate and
# its interval), then the same statistics as the line: each sample's
# summary and the test.
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "two_sample_summary.R"))
n <- 500000
w <- ((1:(2 * n)) * 7919) %% 1000003 / 7
x <- w[1:n]
y <- w[(n + 1):(2 * n)]
print(system.time(r <- wilcox.test(y, x, conf.int = TRUE)))
print(r$estimate)
print(r$conf.int)
elapsed <- system.time(out <- list(sample_summary(x), sample_summary(y), wilcox.test(y, x, conf.int = TRUE)))[["elapsed"]]
cat(sprintf("same statistics       %8.1f ms\n", 1000 * elapsed))
