# The samples of twosample_ttest_bench.cpp, timed in R for comparison:
# Rscript bench/twosample_ttest_timing.R
# First the tests alone (t.test pooled and Welch, var.test), then the same
# statistics as the line: each sample's summary, the tests, and the
# D'Agostino-Pearson test of the residuals.
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "two_sample_summary.R"))
n <- 500000
w <- ((1:(2 * n)) * 7919) %% 1000003 / 7
x <- w[1:n]
y <- w[(n + 1):(2 * n)]
repeats <- 10
elapsed <- system.time(for (k in 1:repeats) { t.test(y, x, var.equal = TRUE); t.test(y, x); var.test(x, y) })[["elapsed"]]
cat(sprintf("tests alone           %8.1f ms\n", 1000 * elapsed / repeats))
line <- function(x, y) {
  list(sample_summary(x), sample_summary(y), t.test(y, x, var.equal = TRUE), t.test(y, x), var.test(x, y),
       dagostino(c(x - mean(x), y - mean(y))))
}
elapsed <- system.time(for (k in 1:repeats) out <- line(x, y))[["elapsed"]]
cat(sprintf("same statistics       %8.1f ms\n", 1000 * elapsed / repeats))
