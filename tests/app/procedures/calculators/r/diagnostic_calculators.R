# Expected values of the tests of the diagnostic-accuracy calculators: the
# diagnostic test of a 2 x 2 table, the predictive values, the interval
# likelihood ratios and the comparison of two independent ROC curves.
# Run: Rscript diagnostic_calculators.R
options(digits = 17)
p <- function(label, x) cat(sprintf("%s %s\n", label, paste(sprintf("%.17g", x), collapse = " ")))

# Clopper-Pearson limits of x of n, written out with qbeta so that a
# proportion whose x is not whole (the single cut-off area) has them too;
# for whole x they equal binom.test(x, n)$conf.int.
exact <- function(x, n) c(if (x == 0) 0 else qbeta(0.025, x, n - x + 1), if (x == n) 1 else qbeta(0.975, x + 1, n - x))

# Predictive values by Bayes' rule with the logit intervals of Mercaldo,
# Lau and Zhou (2007, Stat Med 26:2170-2183), z = 1.96 as the page uses.
ppv <- function(se, sp, prev, n1, n0) {
  v <- se * prev / (se * prev + (1 - sp) * (1 - prev))
  if (is.na(n1) || v == 0 || v == 1) return(c(v, NA, NA))
  s <- sqrt((1 - se) / se / n1 + sp / (1 - sp) / n0)
  l <- log(v / (1 - v)); c(v, plogis(l - 1.96 * s), plogis(l + 1.96 * s))
}
npv <- function(se, sp, prev, n1, n0) {
  v <- (1 - prev) * sp / ((1 - se) * prev + (1 - prev) * sp)
  if (is.na(n1) || v == 0 || v == 1) return(c(v, NA, NA))
  s <- sqrt(se / (1 - se) / n1 + (1 - sp) / sp / n0)
  l <- log(v / (1 - v)); c(v, plogis(l - 1.96 * s), plogis(l + 1.96 * s))
}

# Likelihood ratios with the log-method intervals of Simel, Samsa and
# Matchar (1991, J Clin Epidemiol 44:763-770).
lr_interval <- function(ratio, x1, n1, x2, n2) {
  s <- sqrt(1 / x1 - 1 / n1 + 1 / x2 - 1 / n2)
  c(ratio, exp(log(ratio) - 1.96 * s), exp(log(ratio) + 1.96 * s))
}

diagnostic <- function(a, b, c, d, prev = NA) {
  D <- a + c; H <- b + d; N <- D + H
  cat(sprintf("diagnostic test %g %g / %g %g, prevalence %s\n", a, b, c, d, prev))
  se <- a / D; sp <- d / H
  p("  sensitivity %", 100 * c(se, binom.test(a, D)$conf.int))
  p("  specificity %", 100 * c(sp, binom.test(d, H)$conf.int))
  auc <- (se + sp) / 2
  p("  area", c(auc, exact(auc * N, N)))
  if (sp < 1) p("  LR+", lr_interval(se / (1 - sp), a, D, b, H))
  if (sp > 0) p("  LR-", lr_interval((1 - se) / sp, d, H, c, D))
  if (is.na(prev)) {
    pr <- D / N; p("  prevalence %", 100 * c(pr, binom.test(D, N)$conf.int))
  } else {
    pr <- prev / 100
  }
  p("  PPV %", 100 * ppv(se, sp, pr, D, H))
  p("  NPV %", 100 * npv(se, sp, pr, D, H))
  if (requireNamespace("epiR", quietly = TRUE)) {
    # The point estimates of epiR (its table: test in rows, disease in
    # columns, as the dialog shows it).
    e <- epiR::epi.tests(as.table(matrix(c(a, c, b, d), nrow = 2)))$detail
    p("  epiR se, sp, LR+, LR-", e$est[match(c("se", "sp", "lr.pos", "lr.neg"), e$statistic)])
  }
}
diagnostic(90, 20, 10, 80)
diagnostic(90, 20, 10, 80, prev = 10)
diagnostic(37, 8, 5, 50)
diagnostic(45, 0, 5, 50)
diagnostic(12, 30, 0, 58)
# No case with the disease: only the specificity and the prevalence.
cat("diagnostic test 0 5 / 0 5\n")
p("  specificity %", 100 * c(0.5, binom.test(5, 10)$conf.int))
p("  prevalence %", 100 * c(0, binom.test(0, 10)$conf.int))

predictive <- function(se, sp, prev, n1 = NA, n0 = NA) {
  cat(sprintf("predictive values %g %g %g, %s %s\n", se, sp, prev, n1, n0))
  p("  PPV %", 100 * ppv(se / 100, sp / 100, prev / 100, n1, n0))
  p("  NPV %", 100 * npv(se / 100, sp / 100, prev / 100, n1, n0))
}
predictive(90, 80, 10, 100, 200)
predictive(90, 80, 10)
predictive(100, 80, 10, 100, 200)
predictive(72.5, 91.25, 3.5, 40, 160)

# Interval likelihood ratios: the log method with a zero count taken as
# 0.5 and a row holding every case as half a case less on each side.
interval_lr <- function(pos, neg) {
  TP <- sum(pos); TN <- sum(neg)
  cat(sprintf("interval likelihood ratios %s / %s\n", paste(pos, collapse = ","), paste(neg, collapse = ",")))
  for (i in seq_along(pos)) {
    x <- pos[i]; y <- neg[i]
    lr <- if (y == 0) Inf else x * TN / (y * TP)
    xx <- if (x == 0) 0.5 else x; yy <- if (y == 0) 0.5 else y
    if (xx == TP && yy == TN) { xx <- TP - 0.5; yy <- TN - 0.5 }
    r <- (xx / TP) / (yy / TN); s <- sqrt(1 / xx - 1 / TP + 1 / yy - 1 / TN)
    lo <- if (xx == 0.5) 0 else r * exp(-1.96 * s)
    hi <- if (yy == 0.5) Inf else r * exp(1.96 * s)
    p(sprintf("  row %d", i), c(lr, lo, hi))
  }
}
interval_lr(c(40, 10), c(10, 40))
interval_lr(c(7), c(3))
interval_lr(c(5, 0, 20), c(0, 0, 30))
# Four intervals of rising result, the likelihood ratio rising with them.
interval_lr(c(2, 3, 5, 10), c(40, 15, 5, 3))

# Two independent ROC curves (Hanley and McNeil 1982, Radiology
# 143:29-36).
roc <- function(a1, s1, a2, s2) {
  se <- sqrt(s1^2 + s2^2); z <- (a1 - a2) / se
  cat(sprintf("two ROC curves %g/%g against %g/%g\n", a1, s1, a2, s2))
  p("  difference, SE, z, P", c(a1 - a2, se, z, 2 * pnorm(-abs(z))))
}
roc(0.85, 0.03, 0.75, 0.04)
roc(0.75, 0.04, 0.85, 0.03)
roc(0.5, 0, 1, 0.1)
roc(0.912, 0.021, 0.874, 0.033)
