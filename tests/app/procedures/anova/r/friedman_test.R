# Expected values of the Friedman runs:
# Rscript friedman_test.R
# Every number printed with 17 significant digits. Conover's comparison is
# written out in base R as the report defines it, with the margin of each
# pair (|difference of rank sums| over the critical difference, minus 1),
# which the fixtures keep away from 0. T2 and its P are written out too:
# friedman.test gives T1 (with its tie correction) and its chi-squared P.
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
report <- function(name, m, alpha) {
  cat("==", name, "alpha", alpha, "\n")
  n <- nrow(m); k <- ncol(m)
  ft <- friedman.test(m)
  cat("friedman.test(m): T1", f(ft$statistic), "; df", f(ft$parameter), "; P", f(ft$p.value), "\n")
  r <- t(apply(m, 1, rank))
  R <- colSums(r); A <- sum(r^2); C <- n * k * (k + 1)^2 / 4; B <- sum((R - n * (k + 1) / 2)^2)
  T1 <- (k - 1) * B / (A - C)
  T2 <- (n - 1) * T1 / (n * (k - 1) - T1)
  cat("rank sums", f(R), "; A", f(A), "; C", f(C), "; B", f(B), "; T1", f(T1), "\n")
  cat("T2", f(T2), "; pf(T2, k - 1, (k - 1)*(n - 1), lower.tail = FALSE)", f(pf(T2, k - 1, (k - 1) * (n - 1), lower.tail = FALSE)), "\n")
  tcrit <- qt(1 - alpha / 2, (k - 1) * (n - 1))
  D <- tcrit * sqrt(2 * (n * A - sum(R^2)) / ((n - 1) * (k - 1)))
  cat("qt(1 - alpha/2, (k-1)(n-1))", f(tcrit), "; D", f(D), "; D / n", f(D / n), "\n")
  cat("mean ranks", f(R / n), "\n")
  for (j in 1:k) cat("variable", j, ": min", f(min(m[, j])), "; quantile(type = 5) .25 .5 .75", f(quantile(m[, j], c(.25, .5, .75), type = 5)), "; max", f(max(m[, j])), "\n")
  for (a in 1:k) for (b in 1:k) if (a < b) cat(sprintf("pair %d-%d: differs %s (margin %.4f)\n", a, b, abs(R[a] - R[b]) > D, abs(R[a] - R[b]) / D - 1))
}
# The worked example.
w <- cbind(c(1, 2, 3, 1), c(2, 3, 1, 3), c(3, 1, 2, 2))
report("worked example", w, 0.05)
# Sheet F: four variables on ten cases (the eleventh row of the test has a
# text in B and is left out).
A <- c(10, 12, 11, 13, 9, 14, 10, 12, 11, 13)
B <- c(12, 14, 11, 15, 11, 15, 13, 14, 12, 15)
C <- c(15, 16, 14, 17, 13, 18, 15, 16, 14, 19)
D <- c(12, 13, 11, 14, 10, 16, 12, 13, 12, 15)
report("sheet F", cbind(A, B, C, D), 0.05)
report("sheet F", cbind(A, B, C, D), 0.005)
# Ties within a case: (5, 5, 7) ranks as (1.5, 1.5, 3).
m <- cbind(c(5, 1), c(5, 2), c(7, 3)); ft <- friedman.test(m); cat("ties T1", f(ft$statistic), "P", f(ft$p.value), "\n")
n <- 2; k <- 3; T1 <- ft$statistic; T2 <- (n - 1) * T1 / (n * (k - 1) - T1)
cat("T2", f(T2), "pf", f(pf(T2, k - 1, (k - 1) * (n - 1), lower.tail = FALSE)), "\n")
# The same ranks in every case: n(k - 1) - T1 = 0, the chi-squared form.
m <- cbind(c(1, 2, 3), c(4, 5, 6), c(7, 8, 9)); ft <- friedman.test(m); cat("same ranks T1", f(ft$statistic), "P", f(ft$p.value), "\n")
