# R's side of bench/regression_glm_bench.cpp: lm() with sum contrasts and
# car::Anova(type = 3) on a million cases of the same kind (two factors of
# 10 levels, their interaction, two covariates). Run by hand:
# Rscript bench/regression_glm_timing.R
suppressMessages(library(car))
set.seed(147)
n <- 1e6
f <- sample(1:10, n, TRUE); g <- sample(1:10, n, TRUE)
x1 <- 50 + 10 * rnorm(n); x2 <- 5 * rnorm(n)
y <- 0.3 * f - 0.2 * g + 0.05 * f * g + 0.1 * x1 - 0.4 * x2 + rnorm(n)
d <- data.frame(y, f = factor(f), g = factor(g), x1, x2)
t <- system.time({
  fit <- lm(y ~ f * g + x1 + x2, d, contrasts = list(f = contr.sum, g = contr.sum))
  a <- Anova(fit, type = 3)
})
cat("lm + car::Anova(type = 3):", t[["elapsed"]] * 1000, "ms\n")
