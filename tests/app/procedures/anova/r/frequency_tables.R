# The numbers of the frequency-table tests (runs/frequency_tables_run_test.cpp):
# counts, percentages, the chi-squared statistic of the table with its
# degrees of freedom and P, the contingency coefficient and the trend test.
# Run by hand: Rscript frequency_tables.R
p17 <- function(label, x) cat(label, paste(sprintf("%.17g", x), collapse = " "), "\n")
cases <- function(counts, xs, ys) {
  x <- rep(rep(xs, times = length(ys)), times = as.vector(counts))
  y <- rep(rep(ys, each = length(xs)), times = as.vector(counts))
  list(x = x, y = y)
}

# 2 x 2: a = 10, b = 20, c = 30, d = 40 (x = 1, 2 rows; y = 1, 2 columns)
d <- cases(matrix(c(10, 30, 20, 40), 2), c(1, 2), c(1, 2))
t <- table(d$x, d$y); n <- sum(t)
s <- chisq.test(t, correct = FALSE)$statistic * (n - 1) / n
p17("2x2 chisq.test(t, correct = FALSE)$statistic * (n - 1) / n", s)
p17("2x2 pchisq(stat, 1, lower.tail = FALSE)", pchisq(s, 1, lower.tail = FALSE))
p17("2x2 sqrt(X2 / (X2 + n))", sqrt(s / (s + n)))
p17("2x2 prop.table(t, 1)", t(prop.table(t, 1)))
p17("2x2 prop.table(t, 2)", t(prop.table(t, 2)))
p17("2x2 prop.table(t)", t(prop.table(t)))
p17("2x2 addmargins(t)", t(addmargins(t)))

# One variable counted 10, 20, 30
x <- rep(c(1, 2, 3), c(10, 20, 30))
r <- chisq.test(table(x))
p17("one chisq.test(table(x)) statistic parameter p.value", c(r$statistic, r$parameter, r$p.value))

# 3 x 2 with numeric rows 1, 2, 3: events (y = 1) 10, 30, 20 of 50 each
d <- cases(matrix(c(10, 30, 20, 40, 20, 30), 3), c(1, 2, 3), c(1, 2))
t <- table(d$x, d$y)
r <- chisq.test(t, correct = FALSE)
p17("3x2 chisq.test(t, correct = FALSE) statistic parameter p.value", c(r$statistic, r$parameter, r$p.value))
tr <- prop.trend.test(c(10, 30, 20), c(50, 50, 50))
p17("3x2 prop.trend.test(c(10, 30, 20), c(50, 50, 50)) statistic p.value", c(tr$statistic, tr$p.value))
tr <- prop.trend.test(c(10, 20, 30), c(50, 50, 50))
p17("3x2 prop.trend.test(c(10, 20, 30), c(50, 50, 50)) statistic p.value", c(tr$statistic, tr$p.value))
r <- chisq.test(matrix(c(10, 20, 30, 40, 30, 20), 3), correct = FALSE)
p17("3x2 (10, 20, 30 events) chisq.test statistic", r$statistic)

# 2 x 3 over numeric columns 1, 2, 3: row 1 (x = 1) holds the events 4, 9, 17
# of 20, 25, 30
d <- cases(matrix(c(4, 16, 9, 16, 17, 13), 2), c(1, 2), c(1, 2, 3))
t <- table(d$x, d$y)
r <- chisq.test(t, correct = FALSE)
p17("2x3 chisq.test(t, correct = FALSE) statistic parameter p.value", c(r$statistic, r$parameter, r$p.value))
tr <- prop.trend.test(c(4, 9, 17), c(20, 25, 30))
p17("2x3 prop.trend.test(c(4, 9, 17), c(20, 25, 30)) statistic p.value", c(tr$statistic, tr$p.value))
p17("2x3 sqrt(X2 / (X2 + n))", sqrt(r$statistic / (r$statistic + sum(t))))

# 3 x 4: Treatment A, B, C (rows) by Response 1..4 (columns)
counts <- matrix(c(12, 7, 4, 5, 14, 9, 8, 6, 15, 9, 3, 11), 3)
d <- cases(counts, c("A", "B", "C"), c(1, 2, 3, 4))
t <- table(d$x, d$y); n <- sum(t)
r <- chisq.test(t, correct = FALSE)
p17("3x4 chisq.test(t, correct = FALSE) statistic parameter p.value", c(r$statistic, r$parameter, r$p.value))
p17("3x4 sqrt(X2 / (X2 + n))", sqrt(r$statistic / (r$statistic + n)))
p17("3x4 prop.table(t, 1) by column", prop.table(t, 1))
p17("3x4 prop.table(t, 2) by column", prop.table(t, 2))
p17("3x4 prop.table(t) by column", prop.table(t))
p17("3x4 addmargins(t) by column", addmargins(t))

# --- kappa, Fisher, McNemar, relative risk and odds ratio ---
# Needs Debian's r-cran-psych and r-cran-epir.
suppressMessages({ library(psych); library(epiR) })
# The Fleiss-Cohen-Everitt standard error of the weighted kappa, written out.
weighted.se <- function(t, w) {
  n <- sum(t); p <- t / n; r <- rowSums(p); q <- colSums(p)
  po <- sum(w * p); pe <- sum(w * outer(r, q)); k <- (po - pe) / (1 - pe)
  wi <- as.vector(w %*% q); wj <- as.vector(t(w) %*% r)
  s <- sum(p * (w - outer(wi, wj, "+") * (1 - k))^2) - (k - pe * (1 - k))^2
  c(po, pe, k, sqrt(s) / (sqrt(n) * (1 - pe)))
}
kweights <- function(k, e) 1 - (abs(outer(1:k, 1:k, "-")) / (k - 1))^e
k2 <- matrix(c(20, 10, 5, 15), 2)
ck <- cohen.kappa(k2)
p17("kappa 2x2 cohen.kappa(t)$kappa sqrt(var.kappa)", c(ck$kappa, sqrt(ck$var.kappa)))
p17("kappa 2x2 kappa -+ 1.96 se", ck$kappa + c(-1, 1) * 1.96 * sqrt(ck$var.kappa))
k3 <- matrix(c(10, 3, 1, 2, 12, 4, 1, 2, 15), 3)
ck <- cohen.kappa(k3)
p17("kappa 3x3 cohen.kappa(t)$kappa sqrt(var.kappa)", c(ck$kappa, sqrt(ck$var.kappa)))
for (e in 1:2) {
  w <- kweights(3, e)
  p17(sprintf("kappa 3x3 cohen.kappa(t, w = W%d)$weighted.kappa", e), cohen.kappa(k3, w = w)$weighted.kappa)
  r <- weighted.se(k3, w)
  p17(sprintf("kappa 3x3 W%d po pe kw se (written out)", e), r)
  p17(sprintf("kappa 3x3 W%d kw -+ 1.96 se", e), r[3] + c(-1, 1) * 1.96 * r[4])
}
# A 4 x 4 table with a category the second rater never used (a zero column)
k4 <- matrix(c(8, 2, 1, 0, 3, 9, 2, 1, 1, 2, 7, 3, 0, 0, 0, 0), 4)
ck <- cohen.kappa(k4)
p17("kappa 4x4 cohen.kappa(t)$kappa sqrt(var.kappa)", c(ck$kappa, sqrt(ck$var.kappa)))
p17("kappa 4x4 W2 cohen.kappa(t, w = W2)$weighted.kappa", cohen.kappa(k4, w = kweights(4, 2))$weighted.kappa)
p17("kappa 4x4 W2 po pe kw se (written out)", weighted.se(k4, kweights(4, 2)))

# Fisher: fisher.test(t)$p.value
p17("fisher 10 20 / 30 40", fisher.test(matrix(c(10, 30, 20, 40), 2))$p.value)
p17("fisher 20 5 / 10 15", fisher.test(matrix(c(20, 10, 5, 15), 2))$p.value)
p17("fisher 3 1 / 1 3", fisher.test(matrix(c(3, 1, 1, 3), 2))$p.value)

# McNemar a = 10, b = 5, c = 15, d = 20
mc <- function(a, b, c, d) {
  n <- a + b + c + d; D <- (c - b) / n; se <- sqrt(((a + d) * (b + c) + 4 * b * c) / n^3)
  lim <- pmin(1, pmax(-1, sort(D + c(-1, 1) * 1.96 * se)))
  c(D, se, lim, binom.test(min(b, c), b + c)$p.value)
}
p17("mcnemar 10 5 15 20 D se lower upper binom.test(min(b, c), b + c)$p.value", mc(10, 5, 15, 20))
p17("mcnemar 0 1 9 0 D se lower upper binom.test", mc(0, 1, 9, 0))

# Relative risk, NNT and odds ratio of A, B (numerator group's events and
# non-events) and C, D, with the 0.5 corrections
rr <- function(A, B, C, D) {
  a <- A; b <- B; c <- C; d <- D
  if (a == 0 || c == 0) { a <- a + .5; b <- b + .5; c <- c + .5; d <- d + .5 }
  n1 <- a + b; n2 <- c + d; p1 <- a / n1; p2 <- c / n2; r <- p1 / p2
  se <- sqrt(1 / a - 1 / n1 + 1 / c - 1 / n2)
  ci <- exp(log(r) + c(-1, 1) * 1.96 * se); z <- abs(log(r)) / se; P <- 2 * pnorm(-z)
  dd <- p2 - p1; sd <- sqrt(p1 * (1 - p1) / n1 + p2 * (1 - p2) / n2)
  lim <- dd + c(-1, 1) * 1.96 * sd
  out <- c(r, ci, z, P, dd, 1 / dd, lim, sort(1 / lim))
  a <- A; b <- B; c <- C; d <- D
  if (a == 0 || b == 0 || c == 0 || d == 0) { a <- a + .5; b <- b + .5; c <- c + .5; d <- d + .5 }
  o <- a * d / (b * c); se <- sqrt(1 / a + 1 / b + 1 / c + 1 / d)
  c(out, o, exp(log(o) + c(-1, 1) * 1.96 * se), abs(log(o)) / se, 2 * pnorm(-abs(log(o)) / se))
}
lab <- "RR lo hi z P | diff NNT dlo dhi L U | OR lo hi z P"
for (x in list(c(20, 30, 10, 40), c(10, 40, 20, 30), c(20, 30, 10, 90), c(12, 38, 10, 40), c(0, 10, 5, 5),
               c(5, 0, 5, 5)))
  p17(paste("rr", paste(x, collapse = " "), lab), rr(x[1], x[2], x[3], x[4]))
e <- epi.2by2(as.table(matrix(c(20, 10, 30, 40), 2)), method = "cohort.count")
p17("epi.2by2(20 30 / 10 40) RR.strata.wald OR.strata.wald",
    c(unlist(e$massoc.detail$RR.strata.wald), unlist(e$massoc.detail$OR.strata.wald)))
# Perfect agreement on two categories: kappa 1, variance 0
ck <- cohen.kappa(matrix(c(10, 0, 0, 10), 2))
p17("kappa perfect cohen.kappa(t)$kappa sqrt(var.kappa)", c(ck$kappa, sqrt(max(0, ck$var.kappa))))
# McNemar where the second variable used one category only (a zero row)
p17("mcnemar 6 4 0 0 D se lower upper binom.test", mc(6, 4, 0, 0))
# McNemar of the 10/20/30/40 table from the menu: b = 30, c = 20
p17("mcnemar 10 30 20 40 binom.test(20, 50)$p.value", binom.test(20, 50)$p.value)
