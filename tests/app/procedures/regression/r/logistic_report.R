# Expected numbers of the report tests in
# tests/app/procedures/regression/runs/logistic_report_run_test.cpp. Run with
#   Rscript logistic_report.R
# from this folder (R 4.2, pROC 1.18, MASS 7.3). Every fit is
#   glm(..., family = binomial(link), control = glm.control(epsilon = 1e-14, maxit = 100))
suppressMessages(library(pROC))
suppressMessages(library(MASS))
options(digits = 17)
ctl <- glm.control(epsilon = 1e-14, maxit = 100)
p17 <- function(what, v) cat(what, paste(format(v, digits = 17), collapse = ", "), "\n")

# --- the case data of logistic_cases.csv: Y on X1, G (reference C), X2 ------
d <- read.csv("../data/logistic_cases.csv", stringsAsFactors = FALSE)
d <- d[d$Y %in% c("0", "1") & !is.na(d$X1), ]
d$Y <- as.numeric(d$Y)
d$G <- relevel(factor(d$G), ref = "C")
fit <- glm(Y ~ X1 + G + X2, family = binomial, data = d, control = ctl)
n <- nrow(d)
D0 <- fit$null.deviance; D1 <- deviance(fit); chi2 <- D0 - D1
p17("-2LL null, full, chi2, P:", c(D0, D1, chi2, pchisq(chi2, 4, lower.tail = FALSE)))
cs <- 1 - exp((D1 - D0) / n)
p17("Cox-Snell, Nagelkerke:", c(cs, cs / (1 - exp(-D0 / n))))
b <- coef(fit); se <- sqrt(diag(vcov(fit))); wald <- (b / se)^2
p17("coef:", b); p17("se:", se); p17("wald:", wald); p17("P:", pchisq(wald, 1, lower.tail = FALSE))
p17("odds ratio:", exp(b[-1]))
p17("odds lower:", exp(b[-1] - 1.96 * se[-1])); p17("odds upper:", exp(b[-1] + 1.96 * se[-1]))
print(table(d$Y, fitted(fit) > 0.5))
a <- as.numeric(auc(roc(d$Y, fitted(fit), direction = "<", quiet = TRUE)))
lo <- qbeta(0.025, a * n, n - a * n + 1); hi <- qbeta(0.975, a * n + 1, n - a * n)
if (hi < a) hi <- 1
p17("auc, exact limits:", c(a, lo, hi))
# The Hosmer-Lemeshow statistic of this fit is the computation's test's
# (logistic_regression.R): 12 groups.

# --- 5000 cases (logit5000.csv): R squared where exp(-D0/2) underflows ------
e <- read.csv("../data/logit5000.csv")
f5 <- glm(y ~ u + v + w, family = binomial, data = e, control = ctl)
n5 <- nrow(e); D0 <- f5$null.deviance; D1 <- deviance(f5); cs <- 1 - exp((D1 - D0) / n5)
p17("5000: -2LL null, full:", c(D0, D1))
p17("5000: Cox-Snell, Nagelkerke:", c(cs, cs / (1 - exp(-D0 / n5))))
# 20 cases: the first 20 rows.
e20 <- e[1:20, ]
f20 <- glm(y ~ u, family = binomial, data = e20, control = ctl)
D0 <- f20$null.deviance; D1 <- deviance(f20); cs <- 1 - exp((D1 - D0) / 20)
p17("20: -2LL null, full:", c(D0, D1))
p17("20: Cox-Snell, Nagelkerke:", c(cs, cs / (1 - exp(-D0 / 20))))
p17("20: y:", e20$y); p17("20: u:", e20$u)

# --- probit, grouped rows: doses 1 2 4 8 16 of 40 cases, log10 dose -------
probs <- c(0.01, 0.02, 0.025, 0.05, 0.10, 0.20, 0.25, 0.50, 0.75, 0.80, 0.90, 0.95, 0.975, 0.98, 0.99)
doseTable <- function(x, n, r, logDose, offset = 0) {
  f <- glm(cbind(r, n - r) ~ x, family = binomial(link = "probit"), control = ctl)
  b <- coef(f); eta <- b[1] + b[2] * x
  P <- pmin(pmax(pnorm(eta), 1e-7), 0.9999999); z <- dnorm(eta)
  y <- eta + (r / n - P) / z; w <- z^2 / (P * (1 - P))
  sw <- sum(n * w); mx <- sum(n * w * x) / sw; my <- sum(n * w * y) / sw
  sxx <- sum(n * w * (x - mx)^2); sxy <- sum(n * w * (x - mx) * (y - my)); syy <- sum(n * w * (y - my)^2)
  chi <- syy - sxy^2 / sxx; k <- length(x)
  pv <- pchisq(chi, k - 2, lower.tail = FALSE)
  h <- if (pv < 0.05) max(1, chi / (k - 2)) else 1
  t <- if (h > 1) qt(0.975, k - 2) else 1.959964
  g <- (t / b[2])^2 / sxx * h
  xs <- (qnorm(probs) - b[1]) / b[2]; dd <- xs - mx
  centre <- xs + g * dd / (1 - g)
  wf <- t / (b[2] * (1 - g)) * sqrt(h * (dd^2 / sxx + (1 - g) / sw))
  failed <- any(centre - wf >= xs | centre + wf <= xs)
  # The interval at g = 0 when Fieller's fails.
  w0 <- t / abs(b[2]) * sqrt(h * (dd^2 / sxx + 1 / sw))
  lower <- if (failed) xs - w0 else centre - wf; upper <- if (failed) xs + w0 else centre + wf
  back <- function(v) if (logDose) 10^v - offset else v
  cat(" h", h, "g", g, "fieller failed", failed, "range", min(x), max(x), "\n")
  p17(" dose:", back(xs)); p17(" lower:", back(lower)); p17(" upper:", back(upper))
  p17(" inside:", as.integer(xs >= min(x) & xs <= max(x)))
  list(fit = f, t = t)
}
cat("probit doses 1 2 4 8 16, 40 each, log10:\n")
doseTable(log10(c(1, 2, 4, 8, 16)), rep(40, 5), c(2, 9, 20, 30, 38), TRUE)
cat("probit doses 1..6, 50 each (heterogeneous):\n")
doseTable(1:6, rep(50, 6), c(5, 20, 12, 35, 30, 48), FALSE)
# A slope far from significant: g above 1, Fieller's interval fails; the
# interval at g = 0 with h = 1 is t times dose.p's standard error.
cat("probit, flat: doses 1..5, 20 each:\n")
flat <- doseTable(1:5, rep(20, 5), c(9, 11, 8, 12, 10), FALSE)
dp <- dose.p(flat$fit, p = probs)
p17(" dose.p:", as.numeric(dp)); p17(" dose.p se:", as.numeric(attr(dp, "SE")))
p17(" half-width 1.959964 se:", 1.959964 * as.numeric(attr(dp, "SE")))
# The Hosmer-Lemeshow statistic of the full model, 10 groups
# (logistic_regression.R), and its P.
p17("Hosmer-Lemeshow P:", pchisq(8.3347658312987054, 8, lower.tail = FALSE))
p17("percent correct:", c(100 * 25 / 35, 100 * 49 / 55, 100 * 74 / 90))
# The save links: fitted(fit) and residuals y - fitted of the first three
# cases (worksheet rows 1 to 3).
p17("fitted 1..3:", fitted(fit)[1:3]); p17("residual 1..3:", d$Y[1:3] - fitted(fit)[1:3])
# The first 20 cases, beside which a test puts a constant covariate.
k20 <- d[1:20, ]
p17("20 cases Y:", k20$Y); p17("20 cases X1:", k20$X1)
