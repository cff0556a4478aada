# The R peer of regression_cox_bench.cpp (run by hand: Rscript
# bench/regression_cox_timing.R): coxph() with Breslow's ties on 10^5 and
# 10^6 cases x 10 covariates drawn as the bench draws them, the full model
# (enter) and a stepwise selection written as a loop over coxph fits with
# Wald P (P-to-enter 0.05, P-to-remove 0.1), then basehaz() and the linear
# predictor.
suppressMessages(library(survival))
run <- function(n) {
  set.seed(149)
  X <- matrix(rnorm(n * 10), n, 10)
  rate <- 0.01 * exp(0.5 * X[, 1] - 0.3 * X[, 2] + 0.2 * X[, 3])
  time <- pmin(1000, ceiling(rexp(n, rate)))
  status <- as.numeric(runif(n) < 0.7)
  ctl <- coxph.control(iter.max = 1000)
  fitP <- function(cols) summary(coxph(Surv(time, status) ~ X[, cols, drop = FALSE], ties = "breslow", control = ctl))$coefficients[, 5]
  enter <- system.time({
    fit <- coxph(Surv(time, status) ~ X, ties = "breslow", control = ctl)
    b <- basehaz(fit); lp <- predict(fit, type = "lp", reference = "zero")
  })[["elapsed"]]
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
  cat(sprintf("coxph %d cases x 10: enter %.3f s, stepwise %.3f s\n", n, enter, stepwise))
}
run(1e5)
run(1e6)
