# The R peer of procedures_cox_regression_bench.cpp (run by hand: Rscript
# bench/procedures_cox_regression_timing.R): the same 10^6 cases x 10
# covariates, coxph with Breslow's ties then basehaz and the linear
# predictor, the full model and a stepwise selection written as a loop over
# coxph fits with Wald P (P-to-enter 0.05, P-to-remove 0.1).
suppressMessages(library(survival))
n <- 1e6
i <- as.numeric(1:n)
X <- sapply(1:10, function(j) ((i * (7919 + 104 * j)) %% 1000003) / 1000003 - 0.5)
u <- ((i * 7919) %% 10007) / 10007
time <- pmin(1000, 1 + floor(u * 400 * exp(-(2 * X[, 1] - X[, 2] + X[, 3]))))
status <- as.numeric((i * 31) %% 10 < 7)
ctl <- coxph.control(iter.max = 1000)
fitP <- function(cols) summary(coxph(Surv(time, status) ~ X[, cols, drop = FALSE], ties = "breslow", control = ctl))$coefficients[, 5]
stepwise <- system.time({
  model <- integer(0)
  repeat {
    best <- 2; bestj <- NA
    for (j in setdiff(1:10, model)) {
      cols <- sort(c(model, j)); p <- fitP(cols)[which(cols == j)]
      if (p < best && p < 0.05) { best <- p; bestj <- j }
    }
    if (is.na(bestj)) break
    model <- sort(c(model, bestj))
    repeat { p <- fitP(model); k <- which.max(p); if (!(p[k] > 0.1) || length(model) == 1) break; model <- model[-k] }
    if (length(model) == 10) break
  }
  fit <- coxph(Surv(time, status) ~ X[, model], ties = "breslow", control = ctl)
  b <- basehaz(fit); lp <- predict(fit, type = "lp", reference = "zero")
})[["elapsed"]]
enter <- system.time({
  fit <- coxph(Surv(time, status) ~ X, ties = "breslow", control = ctl)
  b <- basehaz(fit); lp <- predict(fit, type = "lp", reference = "zero")
})[["elapsed"]]
cat(sprintf("coxph %d cases x 10: stepwise %.3f s (model %s), enter %.3f s\n", n, stepwise,
            paste(model, collapse = " "), enter))
