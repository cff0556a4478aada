# Expected values of the summary statistics tests: Rscript summary_statistics.R
# Skewness and kurtosis and their tests are written out from their published
# definitions (D'Agostino 1970; Anscombe and Glynn 1983); the median
# interval solves the Clopper-Pearson limits for the ranks and interpolates
# between neighbouring order statistics.
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
ranks95 <- function(N, q = 0.5, L = 95) {
  a <- 1 - L / 100
  r <- uniroot(function(P) qbeta(1 - a / 2, P * N + 1, N - P * N) - q, c(1e-9, 1 - 1e-9), tol = 1e-14)$root * N + 1
  s <- uniroot(function(P) qbeta(a / 2, P * N, N - P * N + 1) - q, c(1e-9, 1 - 1e-9), tol = 1e-14)$root * N
  c(r, s)
}
at <- function(x, r) { k <- floor(r); if (k >= length(x)) x[k] else x[k] + (r - k) * (x[k + 1] - x[k]) }
describe <- function(name, x) {
  n <- length(x); xs <- sort(x); m <- mean(x); s <- sd(x); d <- x - m
  q <- quantile(x, c(2.5, 5, 10, 25, 50, 75, 90, 95, 97.5) / 100, type = 5, names = FALSE)
  rs <- tryCatch(ranks95(n), error = function(e) c(NA, NA))
  mci <- if (is.na(rs[1])) c(NA, NA) else c(at(xs, rs[1]), at(xs, rs[2]))
  t <- qt(0.975, n - 1)
  G1 <- n / ((n - 1) * (n - 2)) * sum(d^3) / s^3
  G2 <- n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * sum(d^4) / s^4 - 3 * (n - 1)^2 / ((n - 2) * (n - 3))
  g1 <- G1 * (n - 2) / sqrt(n * (n - 1)); Y <- g1 * sqrt((n + 1) * (n + 3) / (6 * (n - 2)))
  b2 <- 3 * (n^2 + 27 * n - 70) * (n + 1) * (n + 3) / ((n - 2) * (n + 5) * (n + 7) * (n + 9))
  W2 <- sqrt(2 * (b2 - 1)) - 1; delta <- 1 / sqrt(log(sqrt(W2))); alpha <- sqrt(2 / (W2 - 1))
  zs <- if (n >= 8) delta * asinh(Y / alpha) else NA
  xk <- G2 * (n - 2) * (n - 3) / ((n + 1) * (n - 1) * sqrt(24 * n * (n - 2) * (n - 3) / ((n + 1)^2 * (n + 3) * (n + 5))))
  sb <- 6 * (n^2 - 5 * n + 2) / ((n + 7) * (n + 9)) * sqrt(6 * (n + 3) * (n + 5) / (n * (n - 2) * (n - 3)))
  A <- 6 + (8 / sb) * (2 / sb + sqrt(1 + 4 / sb^2))
  base <- (1 - 2 / A) / (1 + xk * sqrt(2 / (A - 4)))
  zk <- if (n >= 4 && is.finite(base) && base > 0) ((1 - 2 / (9 * A)) - base^(1/3)) / sqrt(2 / (9 * A)) else NA
  cat(name, "\n  mean var sd se cv: ", f(c(m, var(x), s, s / sqrt(n), s / m)),
      "\n  meanLow meanHigh: ", f(c(m - t * s / sqrt(n), m + t * s / sqrt(n))),
      "\n  median medianLow medianHigh: ", f(c(q[5], mci)),
      "\n  p2.5 p5 p10 p25 p75 p90 p95 p97.5: ", f(q[-5]),
      "\n  G1 G2 zs ps zk pk: ", f(c(G1, G2, zs, 2 * pnorm(-abs(zs)), zk, 2 * pnorm(-abs(zk)))), "\n")
}
x20 <- c(-3.2, 1.5, 0.7, 2.2, -1.1, 4.8, 2.2, 0.0, 3.9, -0.4, 1.5, 5.6, 2.2, -2.7, 0.9, 7.1, 1.5, 3.3, -0.8, 2.6)
x1000 <- log(1 + ((1:1000) * 7919) %% 1009)
describe("n3", c(2, 7, 4))
describe("n4", c(1, 2, 3, 4))
describe("n7", c(3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4))
describe("n8", c(3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4, 12.9))
describe("n20", x20)
describe("n1000", x1000)
describe("log10 n8", log10(c(3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4, 12.9)))
# NIST StRD NumAcc1-4 as doubles: mean(x), sd(x)
acc <- function(first, a, b) c(first, rep(c(a, b), 500))
for (x in list(c(10000001, 10000003, 10000002), acc(1.2, 1.1, 1.3), acc(1000000.2, 1000000.1, 1000000.3),
               acc(10000000.2, 10000000.1, 10000000.3)))
  cat("NumAcc mean sd:", f(c(mean(x), sd(x))), "\n")
