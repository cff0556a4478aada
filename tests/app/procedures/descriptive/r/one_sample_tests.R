# Expected values of the one-sample t-test and signed rank sum test runs:
# Rscript one_sample_tests.R
# The median interval is the distribution-free one between interpolated
# order statistics (percentile_interval.R); beside it the whole-rank
# interval sort(x)[c(r, n + 1 - r)], r = qbinom(0.025, n, 0.5), which it
# lies within.
script <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])
source(file.path(dirname(script), "percentile_interval.R"))
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
sample_rows <- function(x) {
  n <- length(x); r <- qbinom(0.025, n, 0.5)
  cat("  median", f(quantile(x, 0.5, type = 5, names = FALSE)), "\n")
  ci <- percentile_interval(x, 0.5)
  if (!is.na(ci[1])) cat("  median CI: percentile_interval(x, 0.5)", f(ci), "ranks", f(percentile_ranks(n, 0.5)), "\n")
  if (r >= 1) cat("  whole ranks: sort(x)[c(r, n + 1 - r)]", f(sort(x)[c(r, n + 1 - r)]), "\n")
  cat("  var sd se", f(c(var(x), sd(x), sd(x) / sqrt(length(x)))), "\n")
  t <- qt(0.975, length(x) - 1); m <- mean(x); se <- sd(x) / sqrt(length(x))
  cat("  mean, CI", f(c(m, m - t * se, m + t * se)), "\n")
}
ttest <- function(name, x, tv) {
  r <- t.test(x, mu = tv)
  cat(name, "t.test(x, mu =", tv, ")\n")
  sample_rows(x)
  cat("  d, conf.int - tv", f(c(mean(x) - tv, r$conf.int - tv)), "\n")
  cat("  |t|, df, p", f(c(abs(r$statistic), r$parameter, r$p.value)), "\n")
}
ttestlog <- function(name, x, tv) {
  lx <- log10(x); r <- t.test(lx, mu = log10(tv))
  cat(name, "t.test(log10(x), mu = log10(", tv, "))\n")
  sample_rows(lx)
  d <- mean(lx) - log10(tv)
  cat("  log10(tv), mean, d, conf.int - log10(tv)", f(c(log10(tv), mean(lx), d, r$conf.int - log10(tv))), "\n")
  cat("  |t|, df, p", f(c(abs(r$statistic), r$parameter, r$p.value)), "\n")
  cat("  10^d, 10^(conf.int - log10(tv))", f(c(10^d, 10^(r$conf.int - log10(tv)))), "\n")
}
hl <- function(x) {
  w <- outer(x, x, "+") / 2; w <- sort(w[upper.tri(w, diag = TRUE)])
  cat("  HL median", f(median(w)), "\n")
}
x <- c(4.2, 5.1, 3.8, 6.0, 5.5, 4.9, 7.2, 3.1, 5.8, 4.4)
ttest("T1", x, 4.5)
ttestlog("T1 log", x, 4.5)
ttest("T2 n = 2", c(3, 5), 1)
s <- c(1.83, 0.50, 1.62, 2.48, 1.68, 1.88, 1.55, 3.06, 1.30, 2.91)
cat("S1 wilcox.test(s, mu = 1.5, exact = TRUE)\n")
r <- wilcox.test(s, mu = 1.5, exact = TRUE); V <- r$statistic; k <- 10
cat("  W = min(V, k(k+1)/2 - V), p", f(c(min(V, k * (k + 1) / 2 - V), r$p.value)), "\n")
sample_rows(s); hl(s)
cat("  wilcox.test(s, conf.int = TRUE, exact = TRUE)$conf.int", f(wilcox.test(s, conf.int = TRUE, exact = TRUE)$conf.int), "\n")
l <- c(12.1, 9.8, 15.3, 11.2, 8.7, 14.6, 10.4, 13.9, 7.5, 16.2, 11.8, 9.1, 12.7, 10.9, 14.1,
       8.2, 13.35, 15.8, 9.5, 12.4, 11.5, 10.1, 13.6, 7.85, 14.9, 16.7, 8.9, 12.95, 10.6, 11.05)
cat("S2 wilcox.test(l, mu = 11, exact = FALSE, correct = FALSE), k = 30\n")
r <- wilcox.test(l, mu = 11, exact = FALSE, correct = FALSE)
V <- r$statistic; k <- 30; mu <- k * (k + 1) / 4; sigma <- sqrt(k * (k + 1) * (2 * k + 1) / 24)
stopifnot(!any(duplicated(round(abs(l - 11), 9))))
cat("  z = (R- - mu) / sigma with R- = k(k+1)/2 - V, p", f(c((k * (k + 1) / 2 - V - mu) / sigma, r$p.value)), "\n")
sample_rows(l); hl(l)
cat("  wilcox.test(l, conf.int = TRUE, exact = TRUE)$conf.int", f(wilcox.test(l, conf.int = TRUE, exact = TRUE)$conf.int), "\n")
cat("S4 wilcox.test(s, mu = 1.25, exact = TRUE)$p.value", f(wilcox.test(s, mu = 1.25, exact = TRUE)$p.value), "\n")
t3 <- c(2, 3, 3, 4, 5, 5, 6, 7)
cat("S3 ties, mu = 4: k = 7, R+ = 17.5, R- = 10.5\n")
cat("  2 * psignrank(ceiling(max(W, a - W)) - 1, k, lower.tail = FALSE)", f(min(1, 2 * psignrank(ceiling(max(10.5, 28 - 10.5)) - 1, 7, lower.tail = FALSE))), "\n")
hl(t3)
cat("S5 1..200000: C, M, the C-th and (M - C + 1)-th Walsh average, their median\n")
n <- 200000; C <- ceiling(n * (n + 1) / 4 - 1.959963984540054 * sqrt(n * (n + 1) * (2 * n + 1) / 24)); M <- n * (n + 1) / 2
s <- 2:(2 * n); cnt <- ifelse(s <= n + 1, floor(s / 2), floor(s / 2) - (s - n - 1)); cum <- cumsum(cnt)
kth <- function(k) s[which(cum >= k)[1]] / 2
cat(" ", f(c(C, M, kth(C), kth(M - C + 1), (kth(M / 2) + kth(M / 2 + 1)) / 2)), "\n")
x6 <- c(12.5, 9, 15, 11, 8.5, 14.5, 10, 14, 7.5, 16, 12, 9, 12.5, 10, 14, 8, 13.5, 15.5, 9.5, 12.5,
        11.5, 10, 13.5, 8, 15, 16.5, 9, 13, 11, 11)
cat("S6 ties, k >= 21: the untied z of the mean ranks against 11\n")
d <- x6 - 11; d <- d[d != 0]; k <- length(d); r <- rank(abs(d))
mu <- k * (k + 1) / 4; sigma <- sqrt(k * (k + 1) * (2 * k + 1) / 24); z <- (sum(r[d < 0]) - mu) / sigma
cat("  k, positive, negative, z, 2 * pnorm(-abs(z))", f(c(k, sum(d > 0), sum(d < 0), z, 2 * pnorm(-abs(z)))), "\n")
