# Expected values of the tests of the calculators on proportions and 2 x 2
# tables. Run: Rscript proportion_calculators.R
options(digits = 17)
p <- function(label, x) cat(sprintf("%s %s\n", label, paste(sprintf("%.17g", x), collapse = " ")))

# One proportion: the exact interval of x = P% n in n (written out with
# qbeta when x is not whole), z and P from the score test without
# correction.
one_proportion <- function(pct, n, pct0) {
  x <- pct / 100 * n
  if (x == round(x) && n == round(n)) {
    ci <- binom.test(x, n)$conf.int
  } else {
    ci <- c(if (x == 0) 0 else qbeta(0.025, x, n - x + 1), if (x == n) 1 else qbeta(0.975, x + 1, n - x))
  }
  r <- prop.test(x, n, p = pct0 / 100, correct = FALSE)
  cat(sprintf("one proportion %g%% of %g against %g%%\n", pct, n, pct0))
  p("  conf.int %", 100 * ci); p("  z", sqrt(unname(r$statistic))); p("  P", r$p.value)
}
one_proportion(60, 100, 50)
one_proportion(40, 100, 50)
one_proportion(0, 50, 10)
one_proportion(100, 40, 80)
one_proportion(1, 200, 0.5)
one_proportion(33.3, 25.5, 30)

# Two proportions: Wilson limits of each from prop.test without correction,
# Newcombe's hybrid interval of the absolute difference written out from
# them (Newcombe 1998, Stat Med 17:873-890, method 10), the N - 1
# chi-squared (Campbell 2007, Stat Med 26:3661-3675).
two_proportions <- function(pct1, n1, pct2, n2) {
  p1 <- pct1 / 100; p2 <- pct2 / 100; x1 <- p1 * n1; x2 <- p2 * n2
  w1 <- prop.test(x1, n1, correct = FALSE)$conf.int
  w2 <- prop.test(x2, n2, correct = FALSE)$conf.int
  d <- abs(p1 - p2)
  if (p1 > p2) {
    ci <- c(d - sqrt((p1 - w1[1])^2 + (w2[2] - p2)^2), d + sqrt((p2 - w2[1])^2 + (w1[2] - p1)^2))
  } else {
    ci <- c(d - sqrt((p2 - w2[1])^2 + (w1[2] - p1)^2), d + sqrt((p1 - w1[1])^2 + (w2[2] - p2)^2))
  }
  cat(sprintf("two proportions %g%% of %g, %g%% of %g\n", pct1, n1, pct2, n2))
  p("  D %", 100 * d); p("  conf.int %", 100 * ci)
  m <- matrix(c(x1, n1 - x1, x2, n2 - x2), 2)
  if (all(rowSums(m) > 0) && all(colSums(m) > 0)) {
    N <- n1 + n2
    chi <- unname(suppressWarnings(chisq.test(m, correct = FALSE))$statistic) * (N - 1) / N
    p("  chi2", chi); p("  P", pchisq(chi, 1, lower.tail = FALSE))
  }
}
two_proportions(60, 100, 40, 100)
two_proportions(40, 100, 60, 100)
two_proportions(80, 70, 60, 80)     # Newcombe's example (a): 56/70, 48/80
two_proportions(90, 10, 30, 10)     # (b): 9/10, 3/10
two_proportions(500 / 56, 56, 0, 29) # (d): 5/56, 0/29
two_proportions(0, 10, 0, 20)       # (e): 0/10, 0/20, no test
two_proportions(100, 10, 0, 20)     # (f): 10/10, 0/20
two_proportions(33.3, 25.5, 50, 30)

# Relative risk and odds ratio of a, b / c, d (group 1 with and without the
# outcome, then group 2): the log-scale Wald intervals with 1.96 written
# out; the point estimates agree with epiR::epi.2by2(tab, method =
# "cohort.count"), whose limits take qnorm(0.975). The number needed to
# treat 1 / (r2 - r1) with Altman's interval from the Wald limits of the
# difference (Altman 1998, BMJ 317:1309-1312).
ratios <- function(a, b, c, d) {
  cat(sprintf("ratios %g %g / %g %g\n", a, b, c, d))
  ra <- c(a, b, c, d); if (a == 0 || c == 0) ra <- ra + 0.5
  r1 <- ra[1] / (ra[1] + ra[2]); r2 <- ra[3] / (ra[3] + ra[4]); rr <- r1 / r2
  se <- sqrt(1 / ra[1] - 1 / (ra[1] + ra[2]) + 1 / ra[3] - 1 / (ra[3] + ra[4]))
  p("  RR", rr); p("  RR ci", exp(log(rr) + c(-1, 1) * 1.96 * se))
  if (se > 0) { p("  RR z", abs(log(rr)) / se); p("  RR P", 2 * pnorm(-abs(log(rr)) / se)) }
  dd <- r2 - r1
  if (dd != 0) {
    sd <- sqrt((1 - r2) * r2 / (ra[3] + ra[4]) + (1 - r1) * r1 / (ra[1] + ra[2]))
    p("  NNT", 1 / dd); p("  NNT limits", sort(1 / (dd + c(-1, 1) * 1.96 * sd)))
  }
  o <- c(a, b, c, d); if (any(o == 0)) o <- o + 0.5
  or <- (o[1] * o[4]) / (o[3] * o[2]); se <- sqrt(sum(1 / o))
  p("  OR", or); p("  OR ci", exp(log(or) + c(-1, 1) * 1.96 * se))
  if (se > 0) { p("  OR z", abs(log(or)) / se); p("  OR P", 2 * pnorm(-abs(log(or)) / se)) }
}
ratios(10, 90, 20, 80)
ratios(15, 85, 20, 80)
ratios(0, 10, 5, 10)
ratios(5, 0, 5, 10)
ratios(20, 80, 20, 80)
ratios(2.5, 7.5, 4, 6)
# Altman's worked example: 1 - 0.1 and 1 - 0.2 ... as counts 10/100, 20/100 above.
if (requireNamespace("epiR", quietly = TRUE)) {
  e <- epiR::epi.2by2(as.table(matrix(c(10, 20, 90, 80), 2)), method = "cohort.count")
  print(e$massoc.detail$RR.strata.wald); print(e$massoc.detail$OR.strata.wald)
}

# Fisher's exact test of a, b / c, d.
fisher <- function(a, b, c, d) p(sprintf("fisher %g %g / %g %g  P", a, b, c, d), fisher.test(matrix(c(a, c, b, d), 2))$p.value)
fisher(3, 1, 1, 3); fisher(10, 2, 3, 15); fisher(0, 5, 5, 0); fisher(1, 0, 0, 1); fisher(12, 5, 9, 7)
fisher(200, 180, 150, 210)

# McNemar on the paired a, b / c, d: D = (c - b) / N with its Wald interval
# (1.96), clipped to -1..1; the exact P as binom.test(min(b, c), b + c);
# the margins as percentages of N.
mcnemar <- function(a, b, c, d) {
  N <- a + b + c + d; D <- (c - b) / N; se <- sqrt(((a + d) * (b + c) + 4 * b * c) / N^3)
  ci <- sort(D + c(-1, 1) * 1.96 * se); ci <- c(max(ci[1], -1), min(ci[2], 1))
  cat(sprintf("mcnemar %g %g / %g %g\n", a, b, c, d))
  p("  D %", 100 * D); p("  conf.int %", 100 * ci)
  if (b + c > 0) p("  P", binom.test(min(b, c), b + c)$p.value)
  p("  margins % (col 1, col 2, row 1, row 2)", 100 * c(a + c, b + d, a + b, c + d) / N)
}
mcnemar(10, 5, 15, 20); mcnemar(10, 0, 0, 20); mcnemar(0, 3, 0, 0); mcnemar(7, 12, 2, 9)
