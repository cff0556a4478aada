# Expected values of the Mann-Whitney, Wilcoxon and F-test runs:
# Rscript rank_and_f_tests.R
# The difference is sample 2 minus sample 1, so the calls take the second
# sample first.
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
hl2 <- function(x, y, C) {
  d <- sort(as.vector(outer(y, x, "-"))); M <- length(d)
  cat("  HL median(outer(y, x, \"-\"))", f(median(d)), "; sort(d)[C], [M - C + 1], C =", C, ":",
      f(c(d[C], d[M - C + 1])), "\n")
}
hl1 <- function(d, C) {
  w <- outer(d, d, "+") / 2; w <- sort(w[upper.tri(w, diag = TRUE)]); M <- length(w)
  cat("  HL median of the Walsh averages of all n differences", f(median(w)))
  if (C > 0) cat(" ; sort(w)[C], [M - C + 1], C =", C, ":", f(c(w[C], w[M - C + 1])))
  cat("\n")
}
mw <- function(name, x, y, exact) {
  n1 <- as.numeric(length(x)); n2 <- as.numeric(length(y)); N <- n1 + n2; r <- rank(c(x, y))
  w <- if (exact) wilcox.test(y, x, exact = TRUE) else wilcox.test(y, x, exact = FALSE, correct = FALSE)
  W <- w$statistic; R1 <- sum(r[1:n1])
  cat(name, if (exact) "wilcox.test(y, x, exact = TRUE)" else "wilcox.test(y, x, exact = FALSE, correct = FALSE)", "\n")
  cat("  mean ranks from rank(c(x, y))", f(c(mean(r[1:n1]), mean(r[(n1 + 1):N]))), "\n")
  cat("  U = min(W, n1 n2 - W)", f(min(W, n1 * n2 - W)), "; p.value", f(w$p.value), "\n")
  cat("  rank sum of the lower mean rank", f(min(R1, sum(r) - R1)), "\n")
  cat("  (R1 - n1 (N + 1) / 2) / sqrt(n1 n2 (N + 1) / 12)", f((R1 - n1 * (N + 1) / 2) / sqrt(n1 * n2 * (N + 1) / 12)), "\n")
  V <- n1 * n2 / (N * (N - 1)) * sum((r - (N + 1) / 2)^2)
  cat("  tie-corrected (R1 - n1 (N + 1) / 2) / sqrt(V)", f((R1 - n1 * (N + 1) / 2) / sqrt(V)), "\n")
}
x <- c(12.4, 8.1, 15.3, 10.7, 9.2, 13.8, 11.5)
y <- c(14.9, 16.2, 11.9, 18.4, 13.1, 17.6, 15.8, 19.3, 12.6)
mw("M1", x, y, TRUE); hl2(x, y, 13)
cat("  wilcox.test(y, x, conf.int = TRUE, exact = TRUE)$conf.int", f(wilcox.test(y, x, conf.int = TRUE, exact = TRUE)$conf.int), "\n")
mw("M1 without the table", x, y, FALSE)
x <- c(3, 5, 5, 7, 8, 2, 6, 4)
y <- c(6, 9, 7, 10, 8, 11, 5, 12, 9, 13)
mw("M2", x, y, FALSE); hl2(x, y, 18)
x <- round(40 + 10 * sin((1:22) * 1.3), 3)
y <- round(44 + 11 * cos((1:25) * 0.7), 3)
stopifnot(!any(duplicated(c(x, y))))
# Sizes up to 25 take C from the exact distribution: u + 1 for the largest
# u with pwilcox(u, m, n) <= 0.025.
mw("M3", x, y, FALSE); hl2(x, y, max(which(pwilcox(0:550, 22, 25) <= 0.025)))
# Wilcoxon: V of wilcox.test(y, x, paired = TRUE) is R+; W = min(V, m(m + 1)/2 - V).
wx <- function(name, x, y) {
  d <- y - x; m <- sum(d != 0); nz <- d[d != 0]
  if (m <= 20) {
    r <- wilcox.test(y, x, paired = TRUE, exact = TRUE); V <- r$statistic
    cat(name, "wilcox.test(y, x, paired = TRUE, exact = TRUE), m =", m, "\n")
    cat("  W", f(min(V, m * (m + 1) / 2 - V)), "; p.value", f(r$p.value), "\n")
  } else {
    r <- wilcox.test(y, x, paired = TRUE, exact = FALSE, correct = FALSE); V <- r$statistic
    mu <- m * (m + 1) / 4; s <- sqrt(m * (m + 1) * (2 * m + 1) / 24)
    cat(name, "wilcox.test(y, x, paired = TRUE, exact = FALSE, correct = FALSE), m =", m, "\n")
    cat("  z = (R- - mu) / sigma", f((m * (m + 1) / 2 - V - mu) / s), "; p.value", f(r$p.value), "\n")
  }
  cat("  positives, negatives", sum(d > 0), sum(d < 0), "\n")
  n <- length(d)
  C <- if (n < 6) 0 else if (n <= 50) c(1, 3, 4, 6, 9, 11, 14, 18, 22, 26, 30, 35, 41, 47, 53, 59, 66, 74, 82, 90)[n - 5] else 0
  hl1(d, C)
}
x <- c(102, 84, 120, 99, 111, 75, 100, 93, 88, 116)
y <- c(110, 91, 125, 90, 124, 86, 97, 99, 102, 120)
wx("W1", x, y)
cat("  wilcox.test(y, x, paired = TRUE, conf.int = TRUE, exact = TRUE)$conf.int",
    f(wilcox.test(y, x, paired = TRUE, conf.int = TRUE, exact = TRUE)$conf.int), "\n")
# Differences 1, 1, 2, -3, 0, 0: ranks 1.5, 1.5, 3, 4; W = 4 of a = 10.
cat("W2 ties and zeros: 2 * psignrank(ceiling(max(W, a - W)) - 1, m, lower.tail = FALSE)",
    f(min(1, 2 * psignrank(ceiling(max(4, 10 - 4)) - 1, 4, lower.tail = FALSE))), "\n")
hl1(c(1, 1, 2, -3, 0, 0), 1)
x3 <- 50 + ((1:25) * 7) %% 23
y3 <- x3 + c(3, -5, 8, 12, -1, 7, 15, -10, 2, 20, 6, -14, 9, 11, -4, 17, 13, 22, -18, 16, 19, -21, 24, 25, 23)
for (m in c(20, 21, 25)) wx(paste("W3 first", m), x3[1:m], y3[1:m])
cat("W5 differences 1, -1, 2, -2: R+ = R- = 5; P",
    f(min(1, 2 * psignrank(ceiling(max(5, 5)) - 1, 4, lower.tail = FALSE))), "\n")
# F-test: F = max(var) / min(var), P = var.test(x, y)$p.value.
ft <- function(name, x, y) {
  cat(name, "var.test(x, y)\n")
  cat("  var(x), var(y)", f(c(var(x), var(y))), "; F", f(max(var(x), var(y)) / min(var(x), var(y))),
      "; p.value", f(var.test(x, y)$p.value), "\n")
  cat("  mean, sd, sd / sqrt(n) of x", f(c(mean(x), sd(x), sd(x) / sqrt(length(x)))), "\n")
  cat("  mean, sd, sd / sqrt(n) of y", f(c(mean(y), sd(y), sd(y) / sqrt(length(y)))), "\n")
}
x <- c(2.1, -3.5, 4.4, 4.4, 0.7, 5.2, 1.9)
y <- c(6.3, 2.2, 8.9, 5.5, 5.5, 7.1, 3.0, 9.8, 4.6)
ft("F1", x, y)
a <- c(4, 8, 1, 6, 3, 9, 5, 2, 7, 10)
b <- c(5.5, 6, 5, 6.5, 5.25, 5.75, 6.25, 4.75, 5.5, 6, 4.5, 6.75, 5, 6, 5.5, 5.25, 5.75, 4.25, 6.5, 5)
ft("F2", a, b)
x <- c(2.1, 3.5, 4.4, 4.4, 0.7, 5.2, 1.9)
cat("F3 log10\n"); ft("F3", log10(x), log10(y))
cat("  10^mean(log10) of x and y", f(c(10^mean(log10(x)), 10^mean(log10(y)))), "\n")
# 600,000 against 500,000 values with ties: the differences y - x take
# few values, so their order statistics come from their counts.
x <- as.numeric(rep(1:50, times = 12000)); y <- rep(1:40, times = 12500) + 0.5
mw("M4", x, y, FALSE)
tx <- table(x); ty <- table(y)
d <- outer(as.numeric(names(ty)), as.numeric(names(tx)), "-"); counts <- outer(as.vector(ty), as.vector(tx))
byValue <- tapply(as.vector(counts), as.vector(d), sum)
values <- as.numeric(names(byValue)); below <- cumsum(as.vector(byValue))
kth <- function(k) values[which(below >= k)[1]]
M <- as.numeric(length(x)) * length(y); C <- ceiling(M / 2 - 1.959963984540054 * sqrt(M * (length(x) + length(y) + 1) / 12))
cat("  HL median", f((kth(M / 2) + kth(M / 2 + 1)) / 2), "; C-th smallest and largest", f(c(kth(C), kth(M - C + 1))), "\n")
# Wilcoxon with ties above 20 differences: the untied z on the averaged
# ranks, written out (wilcox.test would correct the variance for the ties).
d6 <- c(1, 1, 2, 2, 3, -3, 4, 5, 5, 6, -6, 7, 8, 8, 9, 10, -10, 11, 12, 12, 13, -14, 15, 16)
m <- length(d6); rk <- rank(abs(d6)); mu <- m * (m + 1) / 4; s <- sqrt(m * (m + 1) * (2 * m + 1) / 24)
z <- (sum(rk[d6 < 0]) - mu) / s
cat("W6 24 tied differences: z = (R- - mu) / sigma", f(z), "; 2 * pnorm(-abs(z))", f(2 * pnorm(-abs(z))), "\n")
hl1(d6, 82)
