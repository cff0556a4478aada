# Expected values of outlier_detection_test.cpp and
# runs/outlier_detection_run_test.cpp (run by hand: Rscript outlier_detection.R).
options(digits = 17)
grubbs <- function(x, alpha, sides = 2) {
  n <- length(x)
  t <- qt(alpha / (sides * n), n - 2, lower.tail = FALSE)
  c(G = max(abs(x - mean(x))) / sd(x), low = abs(min(x) - mean(x)) / sd(x),
    critical = ((n - 1) / sqrt(n)) * sqrt(t^2 / (n - 2 + t^2)))
}
# Rosner's steps written out: the value farthest from the mean of those left.
esd <- function(x, alpha, k) {
  n <- length(x); y <- x
  for (i in 1:k) {
    j <- which.max(abs(y - mean(y))); R <- abs(y[j] - mean(y)) / sd(y)
    t <- qt(1 - alpha / (2 * (n - i + 1)), n - i - 1)
    lambda <- t * (n - i) / sqrt((n - i - 1 + t^2) * (n - i + 1))
    cat("step", i, "value", y[j], "R", R, "lambda", lambda, R > lambda, "\n")
    y <- y[-j]
  }
}
shape <- function(x) {
  n <- length(x); d <- x - mean(x); s <- sd(x)
  G1 <- n / ((n - 1) * (n - 2)) * sum(d^3) / s^3
  G2 <- n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * sum(d^4) / s^4 - 3 * (n - 1)^2 / ((n - 2) * (n - 3))
  # Anscombe and Glynn's z of G2.
  xk <- G2 * (n - 2) * (n - 3) / ((n + 1) * (n - 1) * sqrt(24 * n * (n - 2) * (n - 3) / ((n + 1)^2 * (n + 3) * (n + 5))))
  sb <- 6 * (n^2 - 5 * n + 2) / ((n + 7) * (n + 9)) * sqrt(6 * (n + 3) * (n + 5) / (n * (n - 2) * (n - 3)))
  a <- 6 + (8 / sb) * (2 / sb + sqrt(1 + 4 / sb^2))
  z <- ((1 - 2 / (9 * a)) - ((1 - 2 / a) / (1 + xk * sqrt(2 / (a - 4))))^(1 / 3)) / sqrt(2 / (9 * a))
  cat("n", n, "G1", G1, "G2", G2, "kurtosis P", 2 * pnorm(-abs(z)), "\n")
}
A <- c(2.1, 2.4, 2.5, 2.7, 2.8, 3.0, 3.1, 3.2, 3.3, 3.5, 3.6, 3.9, 4.2, 5.9, 9.8)
cat("mean", mean(A), "sd", sd(A), "\n")
print(grubbs(A, 0.05)); print(grubbs(A, 0.05, 1)); print(grubbs(A, 1e-4))
esd(A, 0.05, 5)
esd(A + 1e9, 0.05, 2)
B <- c(9.5, 9.8, 10.0, 10.1, 10.2, 10.3, 10.5, 10.6, 10.8, 11.0, 15.0, 15.2)
esd(B, 0.05, 3)
# The run tests' column, in worksheet order.
x <- c(3.0, 2.4, 9.8, 2.7, 3.3, 2.1, 3.6, 4.2, 2.8, 5.9, 3.1, 2.5, 3.9, 3.2, 3.5)
cat("median", median(x), "quartiles", quantile(x, c(0.25, 0.75), type = 5), "\n")
shape(x)
lx <- log10(x); cat("log mean", mean(lx), "median", median(lx), "\n"); shape(lx); print(grubbs(lx, 0.05)); esd(lx, 0.05, 2)
cat("log quartiles", quantile(lx, c(0.25, 0.75), type = 5), "\n")
s <- shapiro.test(x); cat("shapiro", s$statistic, s$p.value, "\n")
s <- shapiro.test(lx); cat("shapiro log", s$statistic, s$p.value, "\n")
y <- c(5, -9, 2, 20, 4, 6, 14, 5, 6, 8); cat("fences quartiles", quantile(y, c(0.25, 0.75), type = 5), "\n")
shape(c(2.0, 3.5, 8.4)); shape(c(2.0, 3.5, 3.1, 8.4, 4.2)); shape(c(2.0, 3.5, 3.1, 8.4, 4.2, 3.8, 2.9))
z <- c(10 + (1:19 %% 5) * 0.1, 30); esd(z, 0.05, 18)
