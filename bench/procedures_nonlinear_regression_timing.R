# The peer of procedures_nonlinear_regression_bench.cpp: the four-parameter
# logistic d + (a - d) / (1 + (x / c)^b) on 10^5 rows,
# x = 0.01 + 10 i / n, y = 1 + 9 / (1 + (x / 2)^1.5) + ((i * 7919) %% 101) / 500 - 0.1,
# from d = 2, a = 8, c = 1, b = 1: nls (tol 1e-10, warnOnly) with its
# summary and cov2cor, and minpack.lm::nlsLM when it is installed.
# Run by hand: Rscript bench/procedures_nonlinear_regression_timing.R
n <- 100000
i <- 1:n
x <- 0.01 + 10 * i / n
y <- 1 + 9 / (1 + (x / 2)^1.5) + ((i * 7919) %% 101) / 500 - 0.1
d <- data.frame(x = x, y = y)
start <- list(d = 2, a = 8, c = 1, b = 1)
fit <- function() {
  f <- nls(y ~ d + (a - d) / (1 + (x / c)^b), data = d, start = start,
           control = nls.control(tol = 1e-10, warnOnly = TRUE))
  s <- summary(f); cov2cor(vcov(f)); resid(f); fitted(f)
  f
}
for (k in 1:3) print(system.time(f <- fit())[["elapsed"]])
print(coef(f))
if (requireNamespace("minpack.lm", quietly = TRUE)) {
  for (k in 1:3)
    print(system.time(minpack.lm::nlsLM(y ~ d + (a - d) / (1 + (x / c)^b), data = d, start = start,
                                        control = minpack.lm::nls.lm.control(ftol = 1e-10, ptol = 1e-10)))[["elapsed"]])
}
