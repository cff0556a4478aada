# The sheet of procedures_multiple_regression_bench.cpp, timed in R for
# comparison: Rscript bench/procedures_multiple_regression_timing.R
# 10^6 cases x 24 variables: lm with its summary, anova and the VIFs
# (1 / diag of the inverse correlation matrix), a base-R stepwise loop of
# add1 and drop1 F tests, and lm.fit alone.
time <- function(label, expr, repeats = 3) {
  elapsed <- system.time(for (k in 1:repeats) eval.parent(substitute(expr)))[["elapsed"]]
  cat(sprintf("%-40s %9.1f ms\n", label, 1000 * elapsed / repeats))
}
n <- 1000000
i <- 1:n
X <- sapply(1:24, function(j) ((i * (7919 + 104 * j)) %% 1000003) / 1000)
colnames(X) <- paste0("x", 1:24)
y <- ((i * 7919) %% 10007) / 10 + X[, 1:8] %*% ((1:8) / 4)
d <- data.frame(y = as.vector(y), X)
full <- as.formula(paste("y ~", paste(colnames(X), collapse = " + ")))
time("10^6 x 24: lm, summary, anova, VIF", {
  fit <- lm(full, data = d)
  s <- summary(fit); a <- anova(fit)
  v <- diag(solve(cor(X)))
  r <- residuals(fit); f <- fitted(fit)
})
stepwise <- function(pin = 0.05, pout = 0.1) {
  fit <- lm(y ~ 1, data = d)
  scope <- full
  repeat {
    a <- add1(fit, scope, test = "F")[-1, , drop = FALSE]
    if (nrow(a) == 0) break
    best <- which.min(a[["Pr(>F)"]])
    if (a[["Pr(>F)"]][best] >= pin) break
    fit <- update(fit, as.formula(paste(". ~ . +", rownames(a)[best])))
    repeat {
      dd <- drop1(fit, test = "F")[-1, , drop = FALSE]
      worst <- which.max(dd[["Pr(>F)"]])
      if (nrow(dd) == 0 || dd[["Pr(>F)"]][worst] <= pout) break
      fit <- update(fit, as.formula(paste(". ~ . -", rownames(dd)[worst])))
    }
  }
  fit
}
time("10^6 x 24: base-R stepwise", stepwise(), repeats = 1)
time("10^6 x 24: lm.fit alone", lm.fit(cbind(1, X), as.vector(y)))
