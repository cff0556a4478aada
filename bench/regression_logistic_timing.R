# Times what bench/regression_logistic_bench.cpp times, on data of the same
# kind (a million cases, ten standard-normal covariates to 4 decimals, y
# from a logit of the first five): glm() of all ten with pROC::auc() of its
# fitted values, and a base-R stepwise loop of glm() fits on the Wald P
# values (p-to-enter 0.05, p-to-remove 0.1) with the same ROC area. The
# Hosmer-Lemeshow grouping is one sort and a pass, left out of R's side.
# Run by hand: Rscript bench/regression_logistic_timing.R
suppressMessages(library(pROC))
set.seed(143)
n <- 1e6; k <- 10
X <- matrix(round(rnorm(n * k) * 1e4) / 1e4, n, k)
y <- as.integer(runif(n) < plogis(-0.5 + X[, 1:5] %*% (0.2 * (1:5))))
ctl <- glm.control(epsilon = 1e-8, maxit = 100)
fitOn <- function(cols) if (length(cols) == 0) glm(y ~ 1, family = binomial, control = ctl) else
  glm(y ~ X[, cols, drop = FALSE], family = binomial, control = ctl)
pOf <- function(f) summary(f)$coefficients[-1, 4]
enter <- function() { f <- fitOn(1:k); auc(roc(y, fitted(f), direction = "<", quiet = TRUE)) }
stepwise <- function() {
  inModel <- integer(0)
  repeat {
    best <- 2; bestJ <- 0
    for (j in setdiff(1:k, inModel)) {
      cols <- sort(c(inModel, j)); pj <- pOf(fitOn(cols))[which(cols == j)]
      if (pj < best && pj < 0.05) { best <- pj; bestJ <- j }
    }
    if (bestJ == 0) break
    inModel <- sort(c(inModel, bestJ))
    repeat {
      pv <- pOf(fitOn(inModel)); m <- which.max(pv)
      if (pv[m] <= 0.1) break
      inModel <- inModel[-m]
    }
    if (length(inModel) == k) break
  }
  auc(roc(y, fitted(fitOn(inModel)), direction = "<", quiet = TRUE))
}
cat("enter:", system.time(enter())[["elapsed"]], "s\n")
cat("stepwise:", system.time(stepwise())[["elapsed"]], "s\n")
