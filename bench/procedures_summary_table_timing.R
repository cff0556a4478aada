# The peer of procedures_summary_table_bench.cpp: R's aggregate of the
# summary table's 20 statistics for 24 variables of 10^6 rows by a grouping
# variable of 10 categories, variable j being
# ((1:n) * (7919 + 2 j)) %% 1000003 / 7 + 1 and G (1:n) %% 10 + 1: n, mean
# with its t interval, variance, sd, cv, se, median with its interval (the
# order statistics of the binomial 95% range), minimum, maximum, the eight
# percentiles, the D'Agostino-Pearson test, the geometric and harmonic means
# with their intervals, and, where the test fails, the summary of log10 of
# the values (mean, interval, median, percentiles and test) transformed
# back. Run by hand: Rscript bench/procedures_summary_table_timing.R
n <- 1e6
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "dagostino_pearson.R"))
vars <- as.data.frame(lapply(0:23, function(j) ((1:n) * (7919 + 2 * j)) %% 1000003 / 7 + 1))
names(vars) <- paste0("V", LETTERS[1:24])
g <- (1:n) %% 10 + 1
probs <- c(2.5, 5, 10, 25, 75, 90, 95, 97.5) / 100
core <- function(x) {
  k <- length(x); m <- mean(x); s <- sd(x); tq <- qt(0.975, k - 1)
  sx <- sort(x); lo <- max(1, qbinom(0.025, k, 0.5)); hi <- min(k, k - lo + 1)
  c(k, m, m - tq * s / sqrt(k), m + tq * s / sqrt(k), s^2, s, s / m, s / sqrt(k), median(x), sx[lo], sx[hi],
    sx[1], sx[k], quantile(x, probs, type = 6), dagostino(x))
}
stats <- function(x) {
  out <- core(x)
  if (out[length(out)] < 0.05) {
    l <- core(log10(x))
    if (l[length(l)] > out[length(out)]) out <- c(out, 10^l[2:4], 10^l[9:11], 10^l[14:21])
  }
  tq <- qt(0.975, length(x) - 1); lg <- log(x); inv <- 1 / x
  c(out, exp(mean(lg) + c(0, -1, 1) * tq * sd(lg) / sqrt(length(x))),
    1 / (mean(inv) + c(0, 1, -1) * tq * sd(inv) / sqrt(length(x))))
}
elapsed <- system.time(out <- aggregate(vars, by = list(G = g), FUN = stats))[["elapsed"]]
cat(sprintf("summary table by category, aggregate: %8.1f ms\n", 1000 * elapsed))
