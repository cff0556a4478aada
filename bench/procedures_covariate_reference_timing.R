# The computation of procedures_covariate_reference_bench.cpp timed in R:
# Rscript bench/procedures_covariate_reference_timing.R [million | cases replications]
# 10^6 cases without the bootstrap (two two-stage fits with the car::vif
# checks, the z-scores), and n cases (10^5 by default) with boot() at B
# replications (5000) of both models refitted without the checks and
# boot.ci's BCa limits, the jackknife giving the acceleration. No argument
# runs both; "million" the first only; two numbers the second only.
suppressPackageStartupMessages({library(car); library(boot)})
given <- commandArgs(trailingOnly = TRUE)
million <- length(given) < 2
args <- suppressWarnings(as.numeric(given))
n_boot <- if (length(given) >= 2) args[1] else 1e5
B <- if (length(given) >= 2) args[2] else if (length(given) == 1) 0 else 5000
sheet <- function(n) {
  i <- 1:n
  x <- 20 + 60 * ((i * 7919) %% 1000003) / 1000003
  list(x = x, y = 3 + 0.05 * x + (0.2 + 0.01 * x) * sin(1.3 * i))
}
fit_stage <- function(X, y, w = NULL, check = TRUE) {
  keep <- seq_len(ncol(X))
  repeat {
    f <- lm(y ~ X[, keep, drop = FALSE], weights = w)
    if (!check || length(keep) < 2) return(list(fit = f, keep = keep))
    v <- vif(lm(y ~ ., data = data.frame(X[, keep, drop = FALSE])))
    if (max(v) <= 10000) return(list(fit = f, keep = keep))
    keep <- keep[-which.max(v)]
  }
}
two_stage <- function(X, S, y, check) {
  m <- fit_stage(X, y, check = check)
  a <- abs(y - fitted(m$fit))
  s <- fitted(fit_stage(S, a, check = check)$fit)
  w <- ifelse(s < 2.2204460494e-16, Inf, 1 / s^2)
  if (any(is.infinite(w))) w[is.infinite(w)] <- 1 + max(w[is.finite(w)])
  lm(y ~ X[, m$keep, drop = FALSE], weights = w)
}
models <- function(x, y, check) {
  X <- cbind(x, x^2, x^3); S <- cbind(x, x^2)
  M <- two_stage(X, S, y, check)
  e <- abs(y - fitted(M)) * 1.2533141373155
  list(M = M, S = two_stage(S, S, e, check))
}
if (million) {
  d <- sheet(1e6)
  print(system.time({
    f <- models(d$x, d$y, TRUE)
    z <- (d$y - fitted(f$M)) / fitted(f$S)
    print(c(mean(z), sd(z)))
  }))
}
if (B == 0) quit()
d <- sheet(n_boot)
at <- seq(20, 70, by = 10)
statistic <- function(data, k) {
  x <- data[k, 1]; y <- data[k, 2]
  f <- models(x, y, FALSE)
  cm <- coef(f$M); cs <- coef(f$S)
  mu <- cm[1] + cm[2] * at + cm[3] * at^2 + cm[4] * at^3
  sd <- cs[1] + cs[2] * at + cs[3] * at^2
  c(mu - 1.959964 * sd, mu + 1.959964 * sd)
}
data <- cbind(d$x, d$y)
set.seed(978)
print(system.time({
  b <- boot(data, statistic, R = B)
  # One jackknife for all the statistics, as the engine takes it.
  jack <- t(sapply(seq_len(nrow(data)), function(i) statistic(data, -i)))
  L <- (nrow(data) - 1) * (matrix(colMeans(jack), nrow(jack), ncol(jack), byrow = TRUE) - jack)
  cis <- lapply(seq_along(b$t0), function(j) boot.ci(b, type = "bca", index = j, L = L[, j]))
}))
