# The D'Agostino-Pearson omnibus test of normality, as the procedure lines
# run it; sourced by the benches' R scripts.
dagostino <- function(x) {
  n <- length(x); d <- x - mean(x); m2 <- mean(d^2)
  g1 <- mean(d^3) / m2^1.5; g2 <- mean(d^4) / m2^2
  y <- g1 * sqrt((n + 1) * (n + 3) / (6 * (n - 2)))
  b2 <- 3 * (n^2 + 27 * n - 70) * (n + 1) * (n + 3) / ((n - 2) * (n + 5) * (n + 7) * (n + 9))
  w <- sqrt(-1 + sqrt(2 * (b2 - 1))); delta <- 1 / sqrt(log(w))
  zs <- delta * log(y / sqrt(2 / (w^2 - 1)) + sqrt((y / sqrt(2 / (w^2 - 1)))^2 + 1))
  eb2 <- 3 * (n - 1) / (n + 1)
  vb2 <- 24 * n * (n - 2) * (n - 3) / ((n + 1)^2 * (n + 3) * (n + 5))
  xk <- (g2 - eb2) / sqrt(vb2)
  sb1 <- 6 * (n^2 - 5 * n + 2) / ((n + 7) * (n + 9)) * sqrt(6 * (n + 3) * (n + 5) / (n * (n - 2) * (n - 3)))
  a <- 6 + 8 / sb1 * (2 / sb1 + sqrt(1 + 4 / sb1^2))
  zk <- ((1 - 2 / (9 * a)) - ((1 - 2 / a) / (1 + xk * sqrt(2 / (a - 4))))^(1 / 3)) / sqrt(2 / (9 * a))
  pchisq(zs^2 + zk^2, 2, lower.tail = FALSE)
}
