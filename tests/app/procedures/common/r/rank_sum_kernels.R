# Expected values of the rank-sum table and kernel tests: Rscript rank_sum_kernels.R
# Writes data/rank_sum_pwilcox.txt (every value of the table, in its
# order) and prints the values written into rank_sum_kernels_test.cpp.
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
out <- c()
for (m in 1:20) for (n in 1:20) {
  wmin <- m * (m + 1) / 2
  out <- c(out, sprintf("%.9g", pwilcox(0:(m * n), m, n)))
}
writeLines(out, "data/rank_sum_pwilcox.txt")
# Interval ranks: C = u + 1, u the largest with P <= 0.025, 0 where none.
crank <- function(p) { u <- which(p <= 0.025) - 1; if (length(u)) max(u) + 1 else 0 }
cat("signed-rank C n = 0..50:", paste(c(0, sapply(1:50, function(n) crank(psignrank(0:(n * (n + 1) / 2), n)))), collapse = ", "), "\n")
for (a in 5:25) cat("rank-sum C", a, ":", paste(sapply(a:25, function(b) crank(pwilcox(0:(a * b), a, b))), collapse = ", "), "\n")
# Mann-Whitney.
mw <- function(x, y, exact) {
  r <- rank(c(x, y)); n1 <- length(x); n2 <- length(y)
  t <- if (exact) wilcox.test(x, y, exact = TRUE) else wilcox.test(x, y, exact = FALSE, correct = FALSE)
  W <- unname(t$statistic)
  cat("  mean ranks:", f(c(mean(r[1:n1]), mean(r[-(1:n1)]))), " U:", f(min(W, n1 * n2 - W)), " p:", f(t$p.value), "\n")
}
cat("mw 1 2 3 / 4 5 6\n"); mw(c(1, 2, 3), c(4, 5, 6), TRUE)
x1 <- c(1.83, 0.50, 1.62, 2.48, 1.68, 1.88, 1.55, 3.06, 1.30)
y1 <- c(0.878, 0.647, 0.598, 2.05, 1.06, 1.29, 1.06 + 0.001, 3.14, 1.29 + 0.002, 0.2, 4.1)
cat("mw exact 9 / 11\n"); mw(x1, y1, TRUE)
x2 <- c(3, 1, 4, 1, 5, 9, 2, 6); y2 <- c(5, 3, 5, 8, 9, 7, 9, 3, 2, 3)
cat("mw ties\n"); mw(x2, y2, FALSE)
set.seed(11); x3 <- round(rnorm(21, 0.5), 4); y3 <- round(rnorm(6), 4)
cat("x3:", f(x3), "\ny3:", f(y3), "\n"); cat("mw large 21 / 6\n"); mw(x3, y3, FALSE)
cat("mw exact 20/20 separated:", f(wilcox.test(1:20, 21:40, exact = TRUE)$p.value), f(2 / choose(40, 20)), "\n")
cat("mw 3 3 3 / 3 3:"); print(wilcox.test(c(3, 3, 3), c(3, 3), exact = FALSE, correct = FALSE)$p.value)
# Hodges-Lehmann, one sample.
hl1 <- function(x) {
  n <- length(x); w <- outer(x, x, "+") / 2; w <- sort(w[upper.tri(w, diag = TRUE)]); M <- length(w)
  C <- if (n <= 50) crank(psignrank(0:(n * (n + 1) / 2), n)) else ceiling(n * (n + 1) / 4 - 1.959963984540054 * sqrt(n * (n + 1) * (2 * n + 1) / 24))
  cat("  n", n, "C", C, "estimate low high:", f(median(w)), if (C >= 1) f(c(w[C], w[M - C + 1])) else "missing", "\n")
  if (n >= 6 && n <= 50) cat("  wilcox conf.int:", f(wilcox.test(x, conf.int = TRUE, exact = TRUE)$conf.int), "\n")
}
h5 <- c(2.1, -0.4, 3.7, 1.2, 0.9); cat("hl1 5\n"); hl1(h5)
h6 <- c(2.1, -0.4, 3.7, 1.2, 0.9, 5.3); cat("hl1 6\n"); hl1(h6)
set.seed(5); h20 <- round(rexp(20) - 0.3, 3); cat("h20:", f(h20), "\n"); cat("hl1 20\n"); hl1(h20)
h9t <- c(1, 2, 2, 3, 3, 3, 4, 7, 7); cat("hl1 ties 9\n"); hl1(h9t)
set.seed(8); h60 <- round(rnorm(60, 1), 3); cat("h60:", f(h60), "\n"); cat("hl1 60\n"); hl1(h60)
# Hodges-Lehmann, two samples: differences y - x.
hl2 <- function(x, y) {
  n1 <- length(x); n2 <- length(y); d <- sort(as.vector(outer(y, x, "-"))); M <- length(d)
  C <- if (n1 <= 25 && n2 <= 25) crank(pwilcox(0:(n1 * n2), n1, n2)) else ceiling(n1 * n2 / 2 - 1.959963984540054 * sqrt(n1 * n2 * (n1 + n2 + 1) / 12))
  cat("  sizes", n1, n2, "C", C, "estimate low high:", f(median(d)), if (C >= 1) f(c(d[C], d[M - C + 1])) else "missing", "\n")
  if (n1 <= 25 && n2 <= 25 && n1 >= 5 && n2 >= 5 && qwilcox(0.025, n1, n2) == C)
    cat("  wilcox conf.int:", f(wilcox.test(y, x, conf.int = TRUE, exact = TRUE)$conf.int), "\n")
}
cat("hl2 4/5\n"); hl2(c(1.1, 2.5, 0.3, 4.0), c(2.2, 3.1, 5.0, 1.9, 6.4))
cat("hl2 9/11\n"); hl2(x1, y1)
set.seed(3); a24 <- round(rnorm(24), 3); b25 <- round(rnorm(25, 0.4), 3)
cat("a24:", f(a24), "\nb25:", f(b25), "\n"); cat("hl2 24/25\n"); hl2(a24, b25); cat("hl2 25/24\n"); hl2(b25, a24)
cat("hl2 26/5\n"); hl2(c(a24, 7.5, -2.25), c(0.1, 0.7, 1.3, -0.2, 2.9))
