# Expected numbers of tests/app/procedures/regression/runs/logistic_run_test.cpp
# and the fixture ../data/logistic_cases.csv. Run with
#   Rscript logistic_regression.R
# from this folder (R 4.2, pROC 1.18). Every fit is
#   glm(..., family = binomial(link), control = glm.control(epsilon = 1e-14, maxit = 100))
suppressMessages(library(pROC))
options(digits = 17)
ctl <- glm.control(epsilon = 1e-14, maxit = 100)

# --- the case data ----------------------------------------------------------
set.seed(143)
n <- 90
X1 <- round(rnorm(n, 5, 2), 2)
X2 <- round(runif(n, 0, 10), 1)
G <- sample(c("A", "B", "C"), n, replace = TRUE, prob = c(0.25, 0.3, 0.45))
eta <- -3 + 0.6 * X1 + 1.2 * (G == "A") - 0.3 * (G == "B") + 0.02 * X2
Y <- rbinom(n, 1, plogis(eta))
d <- data.frame(Y, X1, G, X2)
# Three rows the reading skips: a text outcome, an empty covariate, an
# outcome 2 without a coding table.
extra <- 'x,4.5,A,3\n1,,B,2\n2,5.5,C,1\n'
write.csv(d, "../data/logistic_cases.csv", row.names = FALSE, quote = FALSE)
cat(extra, file = "../data/logistic_cases.csv", append = TRUE)

d$G <- relevel(factor(d$G), ref = "C")
cat("levels counts:\n"); print(table(d$G))
X <- model.matrix(~ X1 + G + X2, d)
cat("design column sums:", colSums(X), "\n")
cat("design column sums of squares:", colSums(X^2), "\n")

fitOn <- function(cols, link = "logit") {
  if (length(cols) == 0) return(glm(Y ~ 1, family = binomial(link), control = ctl, data = d))
  M <- X[, 1 + cols, drop = FALSE]
  glm(d$Y ~ M, family = binomial(link), control = ctl)
}
pOf <- function(fit) summary(fit)$coefficients[-1, 4]

full <- fitOn(1:4)
cat("full: coef", coef(full), "\n se", sqrt(diag(vcov(full))), "\n p", summary(full)$coefficients[, 4], "\n")
cat("full: -2LL", deviance(full), " null", full$null.deviance, "\n")
pr <- fitted(full)
cat("sorted fitted 1, 2, 90:", sort(pr)[c(1, 2, 90)], "\n")
cat("classification table(y, p > 0.5):\n"); print(table(d$Y, pr > 0.5))
cat("classification cutoff 0.3:\n"); print(table(d$Y, pr > 0.3))
cat("auc:", auc(roc(d$Y, pr, direction = "<", quiet = TRUE)), "\n")

# The Hanley-McNeil error with the empirical Q1 and Q2: the ROC points at
# every distinct value, counting the positives above it and the negatives
# at or below it.
hanleyMcNeil <- function(pos, neg) {
  t <- c(-Inf, sort(unique(c(pos, neg))))
  A <- sapply(t, function(v) sum(pos > v)); B <- sapply(t, function(v) sum(neg <= v))
  s <- 0; s1 <- 0; s2 <- 0
  for (k in 2:length(t)) {
    dB <- B[k] - B[k - 1]; dA <- A[k - 1] - A[k]; above <- A[k]; below <- B[k - 1]
    s <- s + dB * (above + dA / 2)
    s1 <- s1 + dB * (above^2 + above * dA + dA^2 / 3)
    s2 <- s2 + dA * (below^2 + below * dB + dB^2 / 3)
  }
  n1 <- length(pos); n2 <- length(neg)
  a <- s / (n1 * n2); q1 <- s1 / (n1^2 * n2); q2 <- s2 / (n1 * n2^2)
  c(a, sqrt((a * (1 - a) + (n1 - 1) * (q1 - a^2) + (n2 - 1) * (q2 - a^2)) / (n1 * n2)))
}
cat("hanley-mcneil area, se:", hanleyMcNeil(pr[d$Y == 1], pr[d$Y == 0]), "\n")

# The Hosmer-Lemeshow grouping written out: the covariate key, the sort by
# probability then key, tie blocks, the merging of a small last group.
hosmerLemeshow <- function(p, y, M) {
  n <- length(p); key <- rep(0, n)
  if (ncol(M) > 0) for (j in 1:ncol(M)) {
    lo <- min(M[, j]); hi <- max(M[, j])
    s <- if (hi == lo) M[, j] - lo else (M[, j] - lo) / (hi - lo)
    key <- key + (10 * j + s) * 1.0123456789^j
  }
  o <- order(p, key); p <- p[o]; y <- y[o]; key <- key[o]
  gs <- max(2, floor(n / 10 + 0.5))
  cnt <- 0; obs <- 0; ex <- 0; g <- 1; i <- 1
  while (i <= n) {
    e <- i
    while (e + 1 <= n && p[e + 1] == p[i] && key[e + 1] == key[i]) e <- e + 1
    b <- e - i + 1
    if (cnt[g] >= gs || (cnt[g] >= 1 && cnt[g] + b %/% 2 > gs)) { g <- g + 1; cnt[g] <- 0; obs[g] <- 0; ex[g] <- 0 }
    cnt[g] <- cnt[g] + b; obs[g] <- obs[g] + sum(y[i:e]); ex[g] <- ex[g] + sum(p[i:e]); i <- e + 1
  }
  G <- length(cnt)
  if (G >= 3 && cnt[G] < n %/% 20) {
    cnt[G - 1] <- cnt[G - 1] + cnt[G]; obs[G - 1] <- obs[G - 1] + obs[G]; ex[G - 1] <- ex[G - 1] + ex[G]
    cnt <- cnt[-G]; obs <- obs[-G]; ex <- ex[-G]; G <- G - 1
  }
  stat <- if (G >= 3) sum((obs - ex)^2 / ((1 - ex / cnt) * ex)) else NA
  list(G = G, count = cnt, observed = obs, expected = ex, stat = stat,
       p = if (G >= 3) pchisq(stat, G - 2, lower.tail = FALSE) else NA)
}
print(hosmerLemeshow(pr, d$Y, X[, -1]))

# --- selection: the loops on the Wald P values, ties to the lower column ----
forward <- function(pEnter, pRemove, stepwise) {
  inModel <- integer(0)
  repeat {
    best <- 2; bestJ <- 0
    for (j in setdiff(1:4, inModel)) {
      cols <- sort(c(inModel, j)); f <- fitOn(cols); pj <- pOf(f)[which(cols == j)]
      if (pj < best && pj < pEnter) { best <- pj; bestJ <- j }
    }
    if (bestJ == 0) break
    inModel <- sort(c(inModel, bestJ)); cat("  enter", bestJ, "P", best, "\n")
    if (stepwise) repeat {
      if (length(inModel) == 0) break
      pv <- pOf(fitOn(inModel)); k <- which.max(pv)
      if (pv[k] <= pRemove) break
      cat("  remove", inModel[k], "P", pv[k], "\n"); inModel <- inModel[-k]
    }
    if (length(inModel) == 4) break
  }
  inModel
}
backward <- function(pRemove) {
  inModel <- 1:4
  repeat {
    pv <- pOf(fitOn(inModel)); k <- which.max(pv)
    if (pv[k] <= pRemove) break
    cat("  remove", inModel[k], "P", pv[k], "\n"); inModel <- inModel[-k]
    if (length(inModel) == 0) break
  }
  inModel
}
for (s in list(list("forward 0.05", forward(0.05, 0.1, FALSE)), list("backward 0.1", backward(0.1)),
               list("stepwise 0.05 0.1", forward(0.05, 0.1, TRUE)),
               list("forward 0.2", forward(0.2, 0.25, FALSE)), list("backward 0.25", backward(0.25)),
               list("stepwise 0.2 0.25", forward(0.2, 0.25, TRUE)), list("backward 0.99", backward(0.99)))) {
  f <- fitOn(s[[2]])
  cat(s[[1]], ": columns", s[[2]], "\n coef", coef(f), "\n se", sqrt(diag(vcov(f))), "\n -2LL", deviance(f), "\n")
}

# --- probit on grouped rows: the fit and the dose summary -------------------
# The working probits, weights and weighted sums written out from the fit.
doseSummary <- function(x, n, r) {
  f <- glm(cbind(r, n - r) ~ x, family = binomial(link = "probit"), control = ctl)
  b <- coef(f); eta <- b[1] + b[2] * x
  P <- pmin(pmax(pnorm(eta), 1e-7), 0.9999999); z <- dnorm(eta)
  y <- eta + (r / n - P) / z; w <- z^2 / (P * (1 - P))
  sw <- sum(n * w); mx <- sum(n * w * x) / sw; my <- sum(n * w * y) / sw
  sxx <- sum(n * w * (x - mx)^2); sxy <- sum(n * w * (x - mx) * (y - my)); syy <- sum(n * w * (y - my)^2)
  chi <- syy - sxy^2 / sxx; k <- length(x)
  pv <- pchisq(chi, k - 2, lower.tail = FALSE)
  cat(" coef", b, "\n se", sqrt(diag(vcov(f))), "\n sums n w, n w x, n w y", sw, sum(n * w * x), sum(n * w * y),
      "\n means", mx, my, "\n sxx sxy syy", sxx, sxy, syy, "\n chi", chi, "P", pv,
      "\n heterogeneity", if (pv < 0.05) max(1, chi / (k - 2)) else 1, "\n")
}
cat("probit, doses 1 2 4 8 16 with 40 each:\n")
doseSummary(c(1, 2, 4, 8, 16), rep(40, 5), c(2, 9, 20, 30, 38))
cat("probit, heterogeneous, doses 1..6 with 50 each:\n")
doseSummary(1:6, rep(50, 6), c(5, 20, 12, 35, 30, 48))
cat("probit, log10(dose + 4/1e8) of doses 0 1 2 4 with 30 each:\n")
doseSummary(log10(c(0, 1, 2, 4) + 4 / 1e8), rep(30, 4), c(1, 8, 16, 25))
cat("probit, log10 of doses 1 2 4 8, 1000 each, responses on the probit line -1 + 2 log10(dose):\n")
r8 <- round(1000 * pnorm(-1 + 2 * log10(c(1, 2, 4, 8)))); cat(" responses", r8, "\n")
doseSummary(log10(c(1, 2, 4, 8)), rep(1000, 4), r8)

# --- Hosmer-Lemeshow edge cases on one model column -------------------------
# Each row: x, the outcomes, and p = 1 / (1 + exp(-(a + b x))) as the test
# computes it; printed as the C++ rows of the test.
set.seed(1430)
hlCase <- function(what, x, a, b) {
  p <- 1 / (1 + exp(-(a + b * x)))
  y <- rbinom(length(x), 1, p)
  h <- hosmerLemeshow(p, y, matrix(x, ncol = 1))
  fmt <- function(v) paste(format(v, digits = 17), collapse = ", ")
  cat(sprintf('    {"%s", %s, %s,\n     {%s},\n     {%s},\n     %d, {%s}, {%s}, %s},\n', what,
              format(a, digits = 17), format(b, digits = 17), fmt(x), fmt(y), h$G, fmt(h$count), fmt(h$observed),
              if (is.na(h$stat) || !is.finite(h$stat)) "kNone" else format(h$stat, digits = 17)))
}
hlCase("100 distinct", 1:100, -3, 0.06)
hlCase("24 distinct", 1:24, -2, 0.15)
hlCase("14 distinct", 1:14, -2, 0.3)
hlCase("a tie block of 25", c(rep(0, 25), 1:75), -2, 0.05)
hlCase("a last group of 3", c(rep(0, 17), 1:83), -2, 0.05)
hlCase("two groups only", c(rep(0, 10), rep(1, 10)), -1, 1)
# Tie blocks that make 14 groups (gs = 8): 7 single cases, a block of 4,
# two single cases, eleven blocks of 6, a single case and a block of 4.
hlCase("14 groups of tie blocks", rep(1:23, c(1, 1, 1, 1, 1, 1, 1, 4, 1, 1, rep(6, 11), 1, 4)), -2, 0.1)
hlCase("a top group of probabilities 1", c(1:20, rep(50, 10)), -3, 2)
