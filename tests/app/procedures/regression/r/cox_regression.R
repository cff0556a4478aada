# The expected numbers of the Cox regression tests
# (../runs/cox_regression_run_test.cpp). Run from this folder with
# Rscript cox_regression.R; survival 3.5.
#
# Two levels: (1) the iteration written out in base R (standardised design,
# descending-time risk sets with Breslow's ties, the step growing by 0.1 to
# 1, the stop when -2LL moves by at most 1e-4, the back-transformation, the
# baseline factors); (2) survival::coxph with Breslow's ties and a tight
# tolerance.
library(survival)
options(digits = 17)

# The hand table: a tie of two events and a censored case at time 5, a lone
# event at the largest time; g has levels A, B, C with B the most frequent.
hand <- data.frame(
  time   = c(2, 3, 5, 5, 5, 7, 8, 9, 11, 12),
  status = c(1, 0, 1, 0, 1, 1, 0, 1, 1, 1),
  x      = c(1.2, 0.5, 2.3, 1.1, 0.7, 3.1, 2.2, 0.4, 1.9, 2.8),
  z      = c(0, 1, 1, 0, 1, 0, 1, 1, 0, 0),
  g      = c("A", "B", "C", "B", "B", "A", "C", "B", "A", "C"))

# (1) The iteration as written.
written <- function(time, status, X) {
  X <- as.matrix(X)
  n <- nrow(X); p <- ncol(X)
  mu <- colMeans(X)
  sd <- sqrt(colMeans(sweep(X, 2, mu)^2))
  o <- order(-time, status)
  t <- time[o]; s <- status[o]
  Z <- sweep(sweep(X[o, , drop = FALSE], 2, mu), 2, sd, "/")
  code <- s
  for (i in seq_len(n)) if (s[i] == 1 && (i == 1 || s[i - 1] == 0 || t[i - 1] != t[i])) code[i] <- code[i] + 2
  for (i in n:1) if (s[i] == 1 && (i == n || s[i + 1] == 0 || t[i + 1] != t[i])) code[i] <- code[i] + 4
  b <- rep(0, p); prev <- 2e30; m2ll <- 1e30; step <- 0; it <- 0
  while (abs(prev - m2ll) > 1e-4 && it < 1000) {
    it <- it + 1; prev <- m2ll
    L <- 0; S0 <- 0; S1 <- rep(0, p); S2 <- matrix(0, p, p); G <- rep(0, p); I <- matrix(0, p, p)
    alpha <- rep(1, n); d <- 0; zs <- rep(0, p)
    for (i in seq_len(n)) {
      r <- exp(sum(Z[i, ] * b))
      S0 <- S0 + r; S1 <- S1 + Z[i, ] * r; S2 <- S2 + outer(Z[i, ], Z[i, ]) * r
      if (bitwAnd(code[i], 2)) { d <- 0; zs <- rep(0, p) }
      if (bitwAnd(code[i], 1)) { d <- d + 1; zs <- zs + Z[i, ] }
      if (bitwAnd(code[i], 4)) {
        L <- L + sum(zs * b) - d * log(S0)
        G <- G + zs - d * S1 / S0
        I <- I + d * (S2 / S0 - outer(S1, S1) / S0^2)
        alpha[i] <- if (d == 1) (1 - r / S0)^(1 / r) else exp(-d / S0)
      }
    }
    m2ll <- -2 * L
    if (prev == 1e30) null <- m2ll
    V <- solve(I)
    step <- min(1, step + 0.1)
    b <- b + step * as.vector(V %*% G)
  }
  coef <- b / sd
  se <- sqrt(diag(V)) / sd
  S <- cumprod(rev(alpha))
  keep <- rev(alpha) < 1
  lpMean <- sum(coef * mu)
  list(m2ll = m2ll, null = null, chi = null - m2ll, coef = coef, se = se,
       p = 2 * pnorm(-abs(coef / se)), iterations = it, mean = mu, sd = sd,
       times = rev(t)[keep], survival = S[keep],
       H0 = ifelse(S[keep] > 0, -log(S[keep]) / exp(lpMean), NA), meanRisk = exp(lpMean))
}

show <- function(label, x) {
  cat("// ", label, "\n", sep = "")
  print(x)
}

Xhand <- cbind(x = hand$x, z = hand$z)
show("hand, written out: written(hand$time, hand$status, cbind(x, z))", written(hand$time, hand$status, Xhand))

# (2) coxph on the same data.
ctl <- coxph.control(eps = 1e-12, iter.max = 100)
fit <- coxph(Surv(time, status) ~ x + z, data = hand, ties = "breslow", control = ctl)
show("hand: coxph(Surv(time, status) ~ x + z, ties = 'breslow')", summary(fit)$coefficients)
show("hand: -2 * fit$loglik", -2 * fit$loglik)
show("hand: predict(fit, type = 'lp', reference = 'zero')", predict(fit, type = "lp", reference = "zero"))

# g categorical, reference B (the most frequent level).
hand$g <- relevel(factor(hand$g), ref = "B")
fitg <- coxph(Surv(time, status) ~ x + g, data = hand, ties = "breslow", control = ctl)
show("hand: coxph(Surv(time, status) ~ x + g), reference B", summary(fitg)$coefficients)
Xg <- model.matrix(~ x + g, hand)[, -1]
wg <- written(hand$time, hand$status, Xg)
show("hand, x + g written out: m2ll, coef, se", wg[c("m2ll", "coef", "se")])
show("hand, x + g profiles exp(sum(coef * profile)) for A, B, C",
     c(exp(wg$coef[1] * wg$mean[1] + wg$coef[2]), exp(wg$coef[1] * wg$mean[1]), exp(wg$coef[1] * wg$mean[1] + wg$coef[3])))

# The lung data: sex and ecog (categorical, reference 1, the most frequent).
lung2 <- read.csv("../data/lung.csv")
lung2$event <- as.integer(lung2$status == 2)
l <- lung2[!is.na(lung2$ecog), ]
fitl <- coxph(Surv(time, event) ~ sex + factor(ecog, levels = c(1, 0, 2, 3)), data = l, ties = "breslow", control = ctl)
show("lung: coxph(Surv(time, event) ~ sex + factor(ecog), ref 1, ties = 'breslow')", summary(fitl)$coefficients)
show("lung: -2 * fitl$loglik", -2 * fitl$loglik)
Xl <- model.matrix(~ sex + factor(ecog, levels = c(1, 0, 2, 3)), l)[, -1]
wl <- written(l$time, l$event, Xl)
show("lung written out: m2ll, null, coef, se, iterations", wl[c("m2ll", "null", "coef", "se", "iterations")])
show("lung written out: first baseline rows", head(cbind(wl$times, wl$survival, wl$H0), 3))

# The veteran data (written to ../data/veteran.csv): selection over the
# design columns trt, karno, diagtime, age, prior and the celltype dummies
# adeno, large, squamous (reference smallcell, the most frequent), a
# base-R loop over coxph fits with Wald P: enter the lowest P below
# P-to-enter (ties to the lower column), remove the highest above
# P-to-remove.
write.csv(veteran, "../data/veteran.csv", row.names = FALSE, quote = FALSE)
v <- veteran
X <- cbind(trt = v$trt, karno = v$karno, diagtime = v$diagtime, age = v$age, prior = v$prior,
           adeno = as.numeric(v$celltype == "adeno"), large = as.numeric(v$celltype == "large"),
           squamous = as.numeric(v$celltype == "squamous"))
waldP <- function(cols) {
  f <- coxph(Surv(v$time, v$status) ~ X[, cols, drop = FALSE], ties = "breslow", control = ctl)
  s <- summary(f)$coefficients
  setNames(s[, "Pr(>|z|)"], cols)
}
removeWeakest <- function(model, pRemove) {
  while (length(model) > 0) {
    p <- waldP(model)
    k <- which.max(p)
    if (!(p[k] > pRemove)) break
    model <- model[-k]
  }
  model
}
forward <- function(pEnter, pRemove, stepwise) {
  model <- integer(0)
  repeat {
    best <- 2; bestj <- NA
    for (j in setdiff(seq_len(ncol(X)), model)) {
      p <- waldP(sort(c(model, j)))
      pj <- p[which(sort(c(model, j)) == j)]
      if (pj < best && pj < pEnter) { best <- pj; bestj <- j }
    }
    if (is.na(bestj)) break
    model <- sort(c(model, bestj))
    if (stepwise) model <- removeWeakest(model, pRemove)
    if (length(model) == ncol(X)) break
  }
  model
}
show("veteran forward, P-to-enter 0.05: design columns (from 1)", forward(0.05, 0.1, FALSE))
show("veteran stepwise, 0.05 / 0.1: design columns", forward(0.05, 0.1, TRUE))
show("veteran backward, P-to-remove 0.1: design columns", removeWeakest(seq_len(ncol(X)), 0.1))
fs <- coxph(Surv(v$time, v$status) ~ X[, forward(0.05, 0.1, TRUE)], ties = "breslow", control = ctl)
show("veteran stepwise final: coef, se", summary(fs)$coefficients[, c(1, 3)])

# The ovarian data (written to ../data/ovarian.csv): futime, fustat, age
# and ecog.ps, no tied times, so the product of the baseline factors at the
# covariate means is the Kalbfleisch-Prentice estimate, survfit's stype = 1.
write.csv(ovarian[, c("futime", "fustat", "age", "ecog.ps")], "../data/ovarian.csv", row.names = FALSE, quote = FALSE)
o <- read.csv("../data/ovarian.csv")
fito <- coxph(Surv(futime, fustat) ~ age + ecog.ps, data = o, ties = "breslow", control = ctl)
show("ovarian: coxph(Surv(futime, fustat) ~ age + ecog.ps, ties = 'breslow')", summary(fito)$coefficients)
show("ovarian: -2 * fito$loglik", -2 * fito$loglik)
so <- survfit(fito, newdata = data.frame(age = mean(o$age), ecog.ps = mean(o$ecog.ps)), stype = 1)
show("ovarian: survfit(fito, newdata = means, stype = 1): event times, survival",
     cbind(so$time, so$surv)[so$n.event > 0, ])
wo <- written(o$futime, o$fustat, cbind(o$age, o$ecog.ps))
show("ovarian written out: m2ll, coef, se", wo[c("m2ll", "coef", "se")])
show("ovarian written out: baseline rows (time, S, H0)", cbind(wo$times, wo$survival, wo$H0))

# Monotone likelihood: a covariate that orders the events perfectly. coxph
# says so in a warning ("Ran out of iterations and did not converge" at its
# default iter.max, or "Loglik converged before variable ...; coefficient
# may be infinite"); the fit fails. The fixture of the curve factor beyond
# fifteen columns with levels (i * 3) %% 4 is monotone too (variable 15);
# with levels in runs of three ((i %/% 3) %% 4) it is not.
warns <- function(expr) withCallingHandlers(expr, warning = function(x) {
  cat("// warning:", conditionMessage(x), "\n"); invokeRestart("muffleWarning") })
mono <- data.frame(time = 1:6, status = rep(1, 6), x = c(60, 50, 40, 30, 20, 10))
show("monotone x: coxph(Surv(time, status) ~ x)", coef(warns(coxph(Surv(time, status) ~ x, data = mono, ties = "breslow"))))
mono2 <- cbind(hand[, c("time", "status", "x")], z = c(10, 9, 8, 7.5, 8, 6, 5, 4, 3, 2))
show("monotone z: coxph(Surv(time, status) ~ x + z)", coef(warns(coxph(Surv(time, status) ~ x + z, data = mono2, ties = "breslow"))))
three <- data.frame(time = 1:3, status = c(1, 0, 1), x = c(1, 3, 2))
show("three cases: coxph(Surv(time, status) ~ x)", coef(warns(coxph(Surv(time, status) ~ x, data = three, ties = "breslow"))))
curves <- function(lev) {
  i <- 0:39
  d <- data.frame(time = 1 + (i * 7) %% 23, status = ifelse(i %% 4 == 3, 0, 1), F = LETTERS[1 + lev(i)])
  for (c in 0:13) d[[paste0("V", letters[c + 1])]] <- sin(1 + i * (c + 1) * 0.37) + 0.01 * c
  f <- as.formula(paste("Surv(time, status) ~", paste(paste0("V", letters[1:14]), collapse = "+"), "+ F"))
  warns(coxph(f, data = d, ties = "breslow"))
}
show("curve factor (i * 3) %% 4: largest |coef|", max(abs(coef(curves(function(i) (i * 3) %% 4)))))
show("curve factor (i %/% 3) %% 4: largest |coef|", max(abs(coef(curves(function(i) (i %/% 3) %% 4)))))
