# The expected values of the covariate reference interval's tests
# (tests/app/procedures/anova/covariate_reference_interval_test.cpp), by
# the absolute-residual method (Altman, 1993, Statistics in Medicine 12,
# 917-924) step by step: the term columns, lm() unweighted, car::vif with
# the largest above 10000 dropped and the model refitted, abs(residuals),
# the model of the absolute residuals with the SD model's terms, weights
# 1/s^2 (1 + the largest finite weight where s < 2.2204460494e-16),
# lm(weights = w); the SD model the same on abs(residuals) * sqrt(pi/2);
# z-scores, tabulation values and centiles by hand.
# Run: Rscript covariate_reference_interval.R (needs r-cran-car).
suppressPackageStartupMessages(library(car))
options(digits = 17)
exps <- c(-2, -1, -0.5, 0, 0.5, 1, 2, 3, 4)
term <- function(k, x) if (k == 4) log10(x) else if (k == 6) x else x^exps[k]
columns <- function(set, x) {
  ks <- which(bitwAnd(set, bitwShiftL(1L, 0:8)) != 0)
  m <- sapply(ks, function(k) term(k, x)); if (is.null(dim(m))) m <- matrix(m, ncol = length(ks))
  colnames(m) <- paste0("t", ks); m
}
first_stage <- function(X, y, collinearity = TRUE) {
  keep <- colnames(X)
  repeat {
    f <- lm(y ~ ., data = data.frame(X[, keep, drop = FALSE]))
    if (!collinearity || length(keep) < 2) break
    v <- vif(f); if (max(v) <= 10000) break
    keep <- keep[-which.max(v)]
  }
  list(fit = f, keep = keep)
}
two_stage <- function(set, sdset, x, y, collinearity = TRUE) {
  X <- columns(set, x); m <- first_stage(X, y, collinearity)
  a <- abs(y - fitted(m$fit))
  L <- first_stage(columns(sdset, x), a, collinearity)
  s <- fitted(L$fit)
  w <- ifelse(s < 2.2204460494e-16, Inf, 1 / s^2)
  if (any(is.infinite(w))) w[is.infinite(w)] <- 1 + max(w[is.finite(w)])
  d <- data.frame(X[, m$keep, drop = FALSE])
  f <- lm(y ~ ., data = d, weights = w)
  list(fit = f, keep = m$keep, set = set, w = w)
}
predict_at <- function(model, x) {
  X <- columns(model$set, x)[, model$keep, drop = FALSE]
  drop(cbind(1, X) %*% coef(model$fit))
}
show_fit <- function(label, model) {
  s <- summary(model$fit)
  cat("--", label, "kept", model$keep, "\n")
  cat(sprintf("coef %.17g\n", coef(model$fit)))
  cat(sprintf("se %.17g\n", s$coefficients[-1, 2]))
  cat(sprintf("t %.17g\n", s$coefficients[-1, 3]))
  cat(sprintf("p %.17g\n", s$coefficients[-1, 4]))
  cat(sprintf("r2 %.17g adj %.17g sigma %.17g\n", s$r.squared, s$adj.r.squared, s$sigma))
}
z_table <- c(-2.326348, -1.959964, -1.644854, -1.281552, 1.281552, 1.644854, 1.959964, 2.326348)
ticks <- function(n, a, b) {
  s0 <- 0.1; r <- abs(b - a); while (r < s0) s0 <- s0 / 10
  t <- numeric(1024); t[1] <- s0; t[2] <- 2 * s0; t[3] <- 5 * s0
  for (i in 4:1024) t[i] <- 10 * t[i - 3]
  d0 <- 1; for (i in 4:1024) if (t[i] == 1) d0 <- (i - 1) %/% 3
  i <- 1; while (i < 1024 && !(t[i] * n >= r)) i <- i + 1
  step <- t[i]; dec <- if ((i - 1) %/% 3 < d0) d0 - (i - 1) %/% 3 else 0
  start <- trunc(a * 1.000000000000001 / step) * step
  if (start < 0) start <- start - step
  if (a < 0 && start == 0) start <- -step
  while (start < a) start <- start + step
  v <- start; out <- v; while (v < b) { v <- v + step; out <- c(out, v) }
  list(values = out, decimals = dec)
}
run <- function(label, x, y, meanset, sdset, transform = identity, back = identity, sign = 1, sel = c(2, 7)) {
  ty <- transform(y)
  M <- two_stage(meanset, sdset, x, ty)
  e <- abs(ty - fitted(M$fit)) * 1.2533141373155
  S <- two_stage(sdset, sdset, x, e)
  show_fit(paste(label, "mean"), M); show_fit(paste(label, "sd"), S)
  sd <- fitted(S$fit); ok <- sd > 0
  z <- (ty - fitted(M$fit))[ok] / sd[ok]
  cat(sprintf("-- %s z: count %d above %d below %d mean %.17g sd %.17g\n", label, sum(ok), sum(z > 1.645),
              sum(z < -1.645), mean(z), sd(z)))
  tk <- ticks(10, min(x), max(x))
  cat("ticks", sprintf("%.17g", tk$values), "decimals", tk$decimals, "\n")
  at <- tk$values[-length(tk$values)]
  for (k in sel) {
    s <- predict_at(S, at)
    c <- ifelse(s > 0, back(predict_at(M, at) + sign * z_table[k] * s), NA)
    cat(sprintf("centile %d: %s\n", k - 1, paste(sprintf("%.17g", c), collapse = ", ")))
  }
}
xa <- c(21, 23.2, 30, 32.6, 35.1, 35.2, 35.4, 36.3, 36.4, 38, 41.9, 42.5, 44, 44.8, 45.9, 46.5, 53, 55.1, 57.1,
        57.3, 57.4, 57.5, 59, 61.9, 63.1, 65.8, 66.3, 67, 67.4, 68.3, 69.3, 70.1, 72.2, 72.4, 74.7, 74.9, 75.3,
        75.4, 77.5, 78.5)
ya <- c(3.28, 3.98, 4.73, 4.17, 3.86, 4.78, 5.21, 4.86, 4.25, 5.11, 5.61, 5.24, 5.81, 5.4, 6.11, 5.46, 4.18, 6.99,
        5.75, 4.99, 6.35, 6.12, 4.98, 5.66, 5.66, 7.14, 6.94, 6.05, 5.65, 7.13, 6.38, 7.92, 7.83, 7.32, 6.78, 6.61,
        6.34, 6.15, 7.19, 8.64)
xd <- c(50.25, 50.64, 50.77, 51.06, 51.29, 51.35, 51.7, 52.17, 52.52, 52.76, 52.86, 53.25, 53.26, 53.58, 53.68,
        54.26, 54.49, 54.54, 54.64, 54.88, 55.82, 55.86, 55.91, 56.27, 56.49, 57.28, 58.08, 58.4, 58.41, 59.8)
yd <- c(12.57, 16.97, 13.69, 15.77, 15.1, 16.93, 14.59, 15.92, 14.04, 14.68, 14.62, 14.25, 17.24, 15.69, 16.65,
        15.2, 13.08, 14.59, 16.04, 14.88, 16.66, 16.88, 16.81, 14.89, 14.47, 15.57, 15.64, 15.92, 14.9, 17)
xe <- c(20, 22.1, 24.1, 26.2, 28.3, 30.3, 32.4, 34.5, 36.6, 38.6, 40.7, 42.8, 44.8, 46.9, 49, 51, 53.1, 55.2,
        57.2, 59.3, 61.4, 63.4, 65.5, 67.6, 69.7, 71.7, 73.8, 75.9, 77.9, 80)
ye <- c(10.2, 10.36, -5.71, 13.92, 12.39, 10.15, 11.89, 12.62, 9.7, 6.93, 7.75, 10.69, 11.54, 11.39, 10.31,
        10.62, 6.02, 11.1, 11.68, 10.08, 9.37, 11.24, 10.33, 9.75, 9.97, 10, 10, 10, 10, 10)

run("defaults", xa, ya, 0xE0, 0x60)
run("log", xa, ya, 0x30, 0x20, function(y) log10(y), function(v) 10^v)
run("power -0.5", xa, ya, 0x60, 0x20, function(y) y^-0.5, function(v) v^(1 / -0.5), sign = -1)
run("narrow quartic", xd, yd, 0x1E0, 0x60)
run("sd to zero", xe, ye, 0x20, 0x20)
tk <- ticks(10, 0.003, 0.0049); cat("ticks 0.003..0.0049", sprintf("%.17g", tk$values), tk$decimals, "\n")
tk <- ticks(100, 20, 80); cat("ticks 100 20..80 count", length(tk$values) - 1, "decimals", tk$decimals, "\n")
tk <- ticks(10, 0, 1); cat("ticks 0..1", sprintf("%.17g", tk$values), tk$decimals, "\n")
# The bootstrap statistic: both models refitted without collinearity
# removal on a sample, the centiles at the coarse values point by point
# (2.5th then 97.5th), then the 2.5th at the grid's first value. Sample 1
# is sheet A itself, sample 2 the cases ((i * i) mod 40) + 1, i = 1..40.
boot_stat <- function(x, y, transform = identity, back = identity) {
  ty <- transform(y)
  M <- two_stage(0xE0, 0x60, x, ty, FALSE)
  e <- abs(ty - fitted(M$fit)) * 1.2533141373155
  S <- two_stage(0x60, 0x60, x, e, FALSE)
  at <- c(30, 40, 50, 60, 70)
  out <- c()
  for (v in at) for (k in c(2, 7)) out <- c(out, back(predict_at(M, v) + z_table[k] * predict_at(S, v)))
  c(out, back(predict_at(M, 21) + z_table[2] * predict_at(S, 21)))
}
idx <- ((1:40)^2 %% 40) + 1
cat("statistic sample 1:", sprintf("%.17g", boot_stat(xa, ya)), "\n")
cat("statistic sample 2:", sprintf("%.17g", boot_stat(xa[idx], ya[idx])), "\n")
cat("statistic sample 2, log:", sprintf("%.17g", boot_stat(xa[idx], ya[idx], log10, function(v) 10^v)), "\n")
# The BCa limits at 95% of the 2.5th centile at x = 30 and x = 70 for the
# 30 resamples the engine draws for sheet A at seed 978 (their rows in
# ../data/covariate_bootstrap_resamples.txt, printed by the test
# DISABLED_PrintBootstrapResamples): each resample refitted by boot_stat(),
# the acceleration from the leave-one-out refits, z0 with ties counting one
# half, the limits quantile(type = 5) at pnorm(z0 + (z0 -+ z)/(1 - a (z0 -+ z))),
# the rule of the bootstrap engine (app/statsupport/bootstrap.h). boot.ci's
# BCa interpolates on the normal scale between order statistics (R + 1) alpha
# instead, so its limits for the same replicates are printed beside them.
suppressPackageStartupMessages(library(boot))
rows <- as.matrix(read.table(file.path(dirname(sub("--file=", "", grep("--file=", commandArgs(), value = TRUE))),
                                       "..", "data", "covariate_bootstrap_resamples.txt")))
pick <- c(1, 9)  # 2.5th at 30, 2.5th at 70 in boot_stat()'s order
t0 <- boot_stat(xa, ya)[pick]
reps <- t(apply(rows, 1, function(k) boot_stat(xa[k], ya[k])[pick]))
jack <- t(sapply(1:40, function(i) boot_stat(xa[-i], ya[-i])[pick]))
for (j in 1:2) {
  d <- mean(jack[, j]) - jack[, j]
  a <- sum(d^3) / (6 * sum(d^2)^1.5)
  below <- mean(reps[, j] < t0[j]) + mean(reps[, j] == t0[j]) / 2
  z0 <- qnorm(below); z <- qnorm(0.975)
  p <- pnorm(z0 + (z0 + c(-z, z)) / (1 - a * (z0 + c(-z, z))))
  cat(sprintf("bca %d: %.17g %.17g\n", j, quantile(reps[, j], p[1], type = 5), quantile(reps[, j], p[2], type = 5)))
  b <- structure(list(t0 = t0[j], t = matrix(reps[, j]), R = nrow(reps), data = cbind(xa, ya), sim = "ordinary",
                      stype = "i", strata = rep(1, 40), weights = rep(1 / 40, 40), call = quote(boot())), class = "boot")
  ci <- boot.ci(b, type = "bca", L = (40 - 1) * d)
  cat("boot.ci", ci$bca[4:5], "\n")
}
