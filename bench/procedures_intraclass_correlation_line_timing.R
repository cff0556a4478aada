# The sheet of procedures_intraclass_correlation_line_bench.cpp, timed in R
# for comparison: Rscript bench/procedures_intraclass_correlation_line_timing.R
# 10^6 subjects x 4 raters. anova(lm(value ~ subject + rater)) cannot run at
# this size (its design matrix would be 4 x 10^6 rows by 10^6 columns), so
# the same two-way table is formed from the row and column means, as one
# would in R, then the absolute-agreement form and its bounds with qf. The
# lm() call is timed on the first 500 subjects for scale.
time <- function(label, expr, repeats = 3) {
  elapsed <- system.time(for (k in 1:repeats) eval.parent(substitute(expr)))[["elapsed"]]
  cat(sprintf("%-55s %9.1f ms\n", label, 1000 * elapsed / repeats))
}
n <- 1000000
r <- ((1:n) * 7919) %% 1000003
Y <- sapply(1:4, function(j) r / 7 + j * ((r * j) %% 101) / 10)
icc <- function(Y) {
  n <- nrow(Y); k <- ncol(Y); G <- mean(Y)
  SST <- sum((Y - G)^2)
  SSR <- k * sum((rowMeans(Y) - G)^2); SSC <- n * sum((colMeans(Y) - G)^2)
  MSR <- SSR / (n - 1); MSC <- SSC / (k - 1); MSE <- (SST - SSR - SSC) / ((n - 1) * (k - 1))
  r1 <- (MSR - MSE) / (MSR + (k - 1) * MSE + k * (MSC - MSE) / n)
  a <- k * r1 / (n * (1 - r1)); b <- 1 + k * r1 * (n - 1) / (n * (1 - r1))
  v <- (a * MSC + b * MSE)^2 / ((a * MSC)^2 / (k - 1) + (b * MSE)^2 / ((n - 1) * (k - 1)))
  Fs <- qf(0.975, n - 1, v); lo <- n * (MSR - Fs * MSE) / (Fs * (k * MSC + (k * n - k - n) * MSE) + n * MSR)
  Fs <- qf(0.975, v, n - 1); hi <- n * (Fs * MSR - MSE) / (k * MSC + (k * n - k - n) * MSE + n * Fs * MSR)
  c(r1, lo, hi)
}
time("10^6 x 4: two-way mean squares and agreement bounds", icc(Y))
small <- Y[1:500, ]
long <- data.frame(value = as.vector(small), subject = factor(rep(1:500, 4)), rater = factor(rep(1:4, each = 500)))
time("500 x 4: anova(lm(value ~ subject + rater))", anova(lm(value ~ subject + rater, data = long)), 1)
