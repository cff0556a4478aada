# The R peer of regression_kernels_bench.cpp (run by hand: Rscript
# bench/regression_kernels_timing.R): factor() with table() of 10^6 whole
# numbers with 10 and with 10^5 distinct values, and glm() with the logit
# and the probit link on 10^6 cases x 10 normal columns, y from the same
# logit model as the bench.
set.seed(141)
n <- 1e6
for (k in c(10, 1e5)) {
  g <- sample.int(k, n, replace = TRUE)
  t <- system.time({ f <- factor(g); counts <- table(f) })[["elapsed"]]
  cat(sprintf("factor levels %g: %.3f s (%d levels)\n", k, t, nlevels(f)))
}
X <- matrix(rnorm(n * 10), n, 10)
beta <- 0.1 * (1:10) * ifelse((1:10) %% 2 == 0, 1, -1)
y <- as.numeric(runif(n) < plogis(-0.5 + X %*% beta))
d <- data.frame(y = y, X)
for (link in c("logit", "probit")) {
  t <- system.time(fit <- glm(y ~ ., data = d, family = binomial(link = link)))[["elapsed"]]
  cat(sprintf("glm %s 1e6 x 10: %.3f s (%d iterations)\n", link, t, fit$iter))
}
