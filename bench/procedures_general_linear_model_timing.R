# The sheet of procedures_general_linear_model_bench.cpp, timed in R for
# comparison: Rscript bench/procedures_general_linear_model_timing.R
# 10^6 cases. Analysis of covariance, one factor of 10 levels and 3
# covariates: lm, car::Anova(type = 3), Levene's test on the absolute
# residuals, the slopes test (the model with the factor by covariate
# products) and the marginal means with their pair errors from vcov.
# Two-way analysis of variance, 10 x 10 levels: lm, Anova, leveneTest and
# the marginal means of both factors and the cells.
suppressMessages(library(car))
options(contrasts = c("contr.sum", "contr.poly"))
time <- function(label, expr, repeats = 3) {
  elapsed <- system.time(for (k in 1:repeats) eval.parent(substitute(expr)))[["elapsed"]]
  cat(sprintf("%-50s %9.1f ms\n", label, 1000 * elapsed / repeats))
}
n <- 1000000
i <- 1:n
f <- i %% 10; g <- (i %/% 10) %% 10
x <- sapply(1:3, function(j) ((i * (7919 + 104 * j)) %% 10007) / 100)
y <- f / 2 + g / 3 + x[, 1] / 5 - x[, 2] / 7 + x[, 3] / 9 + ((i * 7919) %% 1009) / 100
d <- data.frame(y, F = factor(f), G = factor(g), x1 = x[, 1], x2 = x[, 2], x3 = x[, 3])
means <- function(fit, by, covs) {
  V <- vcov(fit)
  grid <- expand.grid(lapply(d[by], levels))
  for (cv in covs) grid[[cv]] <- mean(d[[cv]])
  X <- model.matrix(delete.response(terms(fit)), grid)
  list(m = X %*% coef(fit), se = sqrt(rowSums((X %*% V) * X)))
}
time("ANCOVA 10^6, 10 levels, 3 covariates", {
  fit <- lm(y ~ F + x1 + x2 + x3, d)
  a <- Anova(fit, type = 3)
  e <- abs(residuals(fit)); l <- anova(lm(e ~ d$F))
  s <- anova(fit, lm(y ~ F * (x1 + x2 + x3), d))
  m <- means(fit, "F", c("x1", "x2", "x3"))
})
time("2WAYANOVA 10^6, 10 x 10 levels", {
  fit <- lm(y ~ F * G, d)
  a <- Anova(fit, type = 3)
  l <- leveneTest(y ~ F * G, d, center = mean)
  m <- means(fit, c("F", "G"), character(0))
})
