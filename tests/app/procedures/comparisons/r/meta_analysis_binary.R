# Expected values of the meta-analysis of odds ratios, relative risks and
# risk differences (tests/app/procedures/comparisons/runs/
# meta_analysis_binary_run_test.cpp). Run by hand: Rscript meta_analysis_binary.R
# Rows of ../data/meta_binary.csv that count: a study name, numbers in
# every slot, keep = 1 (the filter of the tests).
suppressMessages(library(metafor))
p <- function(...) cat(sprintf("%.17g", c(...)), "\n")

d <- read.csv("../data/meta_binary.csv", stringsAsFactors = FALSE)
d$e1 <- suppressWarnings(as.numeric(d$e1))
d <- d[!is.na(d$study) & d$study != "" & !is.na(d$e1) & d$keep == 1, ]

# I-squared with its interval (Higgins and Thompson 2002), the small-Q
# branch in its published product form.
isq <- function(Q, k) {
  df <- k - 1
  I2 <- max(0, 100 * (Q - df) / Q)
  if (Q > df + 1) B <- 0.5 * (log(Q) - log(df)) / (sqrt(2 * Q) - sqrt(2 * df - 1))
  else { dd <- df - 1; B <- sqrt((1 / (2 * dd)) * (1 - 1 / (3 * dd^2))) }
  L <- exp(0.5 * log(Q / df) - 1.96 * B); U <- exp(0.5 * log(Q / df) + 1.96 * B)
  c(I2, max(0, 100 * (L^2 - 1) / L^2), max(0, 100 * (U^2 - 1) / U^2))
}

pool <- function(yi, vi, yF, back) {
  w <- 1 / vi; k <- length(yi)
  Q <- sum(w * (yi - yF)^2)
  t2 <- max(0, (Q - (k - 1)) / (sum(w) - sum(w^2) / sum(w)))
  ws <- 1 / (vi + t2); yR <- sum(ws * yi) / sum(ws); sR <- 1 / sqrt(sum(ws))
  chk <- rma(yi, vi, tau2 = t2, method = "DL")
  stopifnot(abs(chk$b - yR) < 1e-12, abs(chk$se - sR) < 1e-12)
  cat("Q, sum w, tau2, P of Q\n"); p(Q, sum(w), t2, pchisq(Q, k - 1, lower.tail = FALSE))
  cat("random: estimate, se, lower, upper, z, sum w*\n")
  p(back(yR), sR, back(yR - 1.96 * sR), back(yR + 1.96 * sR), yR / sR, sum(ws))
  cat("I2, lower, upper\n"); p(isq(Q, k))
}

ratio <- function(measure) {
  cat("==", measure, "\n")
  a <- d$e1; b <- d$n1 - d$e1; c <- d$e2; dd <- d$n2 - d$e2
  keep <- !((a == 0 & c == 0) | (b == 0 & dd == 0))
  es <- escalc(measure = measure, ai = a, bi = b, ci = c, di = dd, add = 1/2, to = "only0", drop00 = TRUE)
  cat("study effect, se, lower, upper (in row order; NA excluded)\n")
  for (i in seq_len(nrow(d))) p(exp(es$yi[i]), sqrt(es$vi[i]), exp(es$yi[i] + c(-1, 1) * 1.96 * sqrt(es$vi[i])))
  # The corrected cells enter the Mantel-Haenszel sums.
  z <- (a == 0 | b == 0 | c == 0 | dd == 0) & keep
  A <- a + 0.5 * z; Bc <- b + 0.5 * z; C <- c + 0.5 * z; D <- dd + 0.5 * z
  mh <- rma.mh(ai = A[keep], bi = Bc[keep], ci = C[keep], di = D[keep], measure = measure)
  cat("fixed: estimate, se, lower, upper, z; QE\n")
  p(exp(mh$b), mh$se, exp(mh$b - 1.96 * mh$se), exp(mh$b + 1.96 * mh$se), mh$b / mh$se, mh$QE)
  yi <- es$yi[keep]; vi <- es$vi[keep]
  pool(yi, vi, as.numeric(mh$b), exp)
  cat("axis: log10 of the smallest lower and the largest upper limit (studies and both pools)\n")
  p(log10(min(exp(yi - 1.96 * sqrt(vi)))), log10(max(exp(yi + 1.96 * sqrt(vi)))))
}
ratio("OR")
ratio("RR")

# Risk difference: raw cells; a study of variance 0 takes its standard
# error from the cells with 0.5 added, its difference and its share of the
# Mantel-Haenszel sums raw.
rd <- function(a, b, c, dd, label) {
  cat("== RD", label, "\n")
  n1 <- a + b; n2 <- c + dd; n <- n1 + n2
  es <- escalc(measure = "RD", ai = a, bi = b, ci = c, di = dd, add = 0)
  vc <- with(list(a = a + .5, b = b + .5, c = c + .5, d = dd + .5),
             a * b / (a + b)^3 + c * d / (c + d)^3)
  vi <- ifelse(es$vi == 0, vc, es$vi)
  cat("study effect, se, lower, upper\n")
  for (i in seq_along(a)) p(es$yi[i], sqrt(vi[i]), es$yi[i] + c(-1, 1) * 1.96 * sqrt(vi[i]))
  W <- n1 * n2 / n; D <- (a * n2 - c * n1) / n
  V <- (a * b * n2^3 + c * dd * n1^3) / (n1 * n2 * n^2)
  yF <- sum(D) / sum(W); sF <- sqrt(sum(V) / sum(W)^2)
  cat("fixed: estimate, se, lower, upper, z\n"); p(yF, sF, yF - 1.96 * sF, yF + 1.96 * sF, yF / sF)
  pool(es$yi, vi, yF, identity)
}
rd(d$e1, d$n1 - d$e1, d$e2, d$n2 - d$e2, "fixture")
# 0/10 against 0/12 among three others
rd(c(0, 5, 8, 12), c(10, 45, 42, 68), c(0, 9, 11, 20), c(12, 41, 39, 60), "zero variance")

cat("== I2 cases\n")
p(isq(3, 5))
p(isq(20, 6))
p(isq(7.5, 4))
