# The sizes of the sample-size calculators for hypothesis tests, written
# out in base R: every expected number of
# tests/app/procedures/calculators/test_sample_sizes_test.cpp and of
# runs/test_sample_size_run_test.cpp. Run: Rscript test_sample_sizes.R
options(digits = 17)
za <- function(alpha) qnorm(1 - alpha / 2)
zb <- function(beta) qnorm(1 - beta)
show <- function(label, x) cat(sprintf("%-32s %.17g  ceiling %s\n", label, x, paste(ceiling(x), collapse = " ")))

# Kind 1 and 11: zs^2 / (d/sigma)^2 + za^2 / 2
k1 <- function(d, s, a = 0.05, b = 0.2) (za(a) + zb(b))^2 / (d / s)^2 + za(a)^2 / 2
# Kind 2
k2 <- function(P1, P0, a = 0.05, b = 0.2) {
  p1 <- P1 / 100; p0 <- P0 / 100
  (zb(b) * sqrt(p1 * (1 - p1)) + za(a) * sqrt(p0 * (1 - p0)))^2 / (p1 - p0)^2
}
# Kind 3 (n1 real)
k3 <- function(d, s1, s2, r, a = 0.05, b = 0.2) {
  k <- 1 / r; delta <- d / s1; zs2 <- (za(a) + zb(b))^2
  if (s1 == s2) (1 + k) / k * zs2 / delta^2 + za(a)^2 / (2 * (1 + k))
  else { rho <- s2^2 / s1^2; (rho + k) / k * zs2 / delta^2 + (rho^2 + k^3) * za(a)^2 / (2 * k * (rho + k)^2) }
}
# Kind 4 (n1 real)
k4 <- function(P1, P2, r, cc = FALSE, a = 0.05, b = 0.2) {
  p1 <- P1 / 100; p2 <- P2 / 100; k <- 1 / r; pb <- (p1 + k * p2) / (1 + k)
  m <- (za(a) * sqrt((1 + k) * pb * (1 - pb)) + zb(b) * sqrt(k * p1 * (1 - p1) + p2 * (1 - p2)))^2 / (k * (p2 - p1)^2)
  if (cc) m <- m * 0.25 * (1 + sqrt(1 + 2 * (1 + k) / (k * m * abs(p2 - p1))))^2
  m
}
# Kind 5
k5 <- function(rho, a = 0.05, b = 0.2) {
  rho <- abs(rho); C <- log((1 + rho) / (1 - rho)) / 2; Cp <- C; prev <- 0
  repeat { n <- (za(a) + zb(b))^2 / Cp^2 + 3; if (abs(n - prev) <= 1) break; prev <- n; Cp <- rho / (2 * (n - 1)) + C }
  n
}
V <- function(A, R) A / ((2 - A) * R) + 2 * A^2 / (1 + A) - A^2 * (1 + R) / R
# Kind 6 (n1 real)
k6 <- function(A1, A0, R, a = 0.05, b = 0.2) ((za(a) * sqrt(V(A0, R)) + zb(b) * sqrt(V(A1, R))) / (A1 - A0))^2
# Kind 8 (n1 real)
k8 <- function(S1, S2, r, a = 0.05, b = 0.2) {
  k <- 1 / r; h <- log10(S2) / log10(S1)
  ((1 + k * h) / (1 - h))^2 * (1 / k) * (za(a) + zb(b))^2 / ((1 - S1) + (1 - S2) * k)
}
# Kind 9
k9 <- function(P10, P01, a = 0.05, b = 0.2) {
  p10 <- P10 / 100; p01 <- P01 / 100; psi <- p10 / p01; pi <- p10 + p01
  (za(a) * (1 + psi) + zb(b) * sqrt((1 + psi)^2 - (psi - 1)^2 * pi))^2 / ((psi - 1)^2 * pi)
}

show("k1 0 1 1", k1(1, 1))
show("k1 10 5 12", k1(2, 5))
show("k1 sigma 0", k1(1, 0))
show("k11 5 10", k1(5, 10))
show("k2 30 20", k2(30, 20))
show("k2 5 0", k2(5, 0))
show("k3 1 2 2 1", k3(1, 2, 2, 1))
show("k3 5 10 15 2", k3(5, 10, 15, 2))
show("k3 1 0 0 1", k3(1, 0, 0, 1))
show("k4 20 40 1", k4(20, 40, 1))
show("k4 20 40 1 cc", k4(20, 40, 1, TRUE))
show("k4 pp 20 40", power.prop.test(p1 = 0.2, p2 = 0.4, sig.level = 0.05, power = 0.8, strict = FALSE, tol = 1e-12)$n)
show("k4 10 25 0.5", k4(10, 25, 0.5))
show("k4 10 25 0.5 cc", k4(10, 25, 0.5, TRUE))
show("k5 0.3", k5(0.3))
show("k5 -0.5", k5(-0.5))
show("k5 0.01", k5(0.01))
show("k6 0.8 0.5 1", k6(0.8, 0.5, 1))
show("k6 0.75 0.6 2.5", k6(0.75, 0.6, 2.5))
show("k6 1 0.9 1", k6(1, 0.9, 1))
show("k8 0.5 0.7 1", k8(0.5, 0.7, 1))
show("k8 0.3 0.45 2", k8(0.3, 0.45, 2))
show("k9 30 10", k9(30, 10))
show("k9 20 0 (computed as 0 20)", k9(0, 20))
show("k9 swap: 20 and 5", k9(5, 20))
# Kind 7 before the factor (1 - rA) of the landed table of Hanley and McNeil:
# ((za sqrt(2 V1) + zb sqrt(V1 + V2)) / (A2 - A1))^2
k7 <- function(A1, A2, R, a = 0.05, b = 0.2) ((za(a) * sqrt(2 * V(A1, R)) + zb(b) * sqrt(V(A1, R) + V(A2, R))) / (A2 - A1))^2
show("k7 0.75 0.85 1 (before 1 - rA)", k7(0.75, 0.85, 1))
show("k7 0.7 0.9 2 (before 1 - rA)", k7(0.7, 0.9, 2))
show("V 0.8 1", V(0.8, 1))
show("V 0.9 3", V(0.9, 3))
cat("grid k4 20 40 1 (rows beta 0.2 0.1 0.05 0.01; columns alpha 0.2 0.1 0.05 0.01), fixed z:\n")
zA <- c(1.281552, 1.644854, 1.959964, 2.575829); zB <- c(0.841621, 1.281552, 1.644854, 2.326348)
k4z <- function(P1, P2, r, zA, zB) {
  p1 <- P1 / 100; p2 <- P2 / 100; k <- 1 / r; pb <- (p1 + k * p2) / (1 + k)
  (zA * sqrt((1 + k) * pb * (1 - pb)) + zB * sqrt(k * p1 * (1 - p1) + p2 * (1 - p2)))^2 / (k * (p2 - p1)^2)
}
for (i in 1:4) cat(sapply(1:4, function(j) { n1 <- ceiling(k4z(20, 40, 1, zA[j], zB[i])); sprintf("%d+%d", n1, ceiling(n1)) }), "\n")
cat("grid k1 0 1 1 fixed z:\n")
for (i in 1:4) cat(sapply(1:4, function(j) ceiling((zA[j] + zB[i])^2 + zA[j]^2 / 2)), "\n")
