# The R peer of calculators_sample_sizes_bench.cpp: the same formulas over
# the same grid, seventeen computations per kind (run by hand:
# Rscript calculators_sample_sizes_timing.R). Per page in nanoseconds.
zA <- c(qnorm(0.975), 1.281552, 1.644854, 1.959964, 2.575829)
zB <- c(qnorm(0.8), 0.841621, 1.281552, 1.644854, 2.326348)
pairs <- rbind(c(1, 1), as.matrix(expand.grid(2:5, 2:5)))
V <- function(A, R) A / ((2 - A) * R) + 2 * A^2 / (1 + A) - A^2 * (1 + R) / R
kinds <- list(
  k1 = function(a, b) ceiling((a + b)^2 / 1 + a^2 / 2),
  k2 = function(a, b) { p1 <- .3; p0 <- .2; ceiling((b * sqrt(p1 * (1 - p1)) + a * sqrt(p0 * (1 - p0)))^2 / (p1 - p0)^2) },
  k3 = function(a, b) { k <- .5; rho <- 2.25; n1 <- ceiling((rho + k) / k * (a + b)^2 / .25 + (rho^2 + k^3) * a^2 / (2 * k * (rho + k)^2)); n1 + ceiling(n1 * k) },
  k4 = function(a, b) { p1 <- .2; p2 <- .4; k <- 1; pb <- (p1 + k * p2) / (1 + k)
    m <- (a * sqrt((1 + k) * pb * (1 - pb)) + b * sqrt(k * p1 * (1 - p1) + p2 * (1 - p2)))^2 / (k * (p2 - p1)^2)
    m <- m * 0.25 * (1 + sqrt(1 + 2 * (1 + k) / (k * m * abs(p2 - p1))))^2; n1 <- ceiling(m); n1 + ceiling(n1 * k) },
  k5 = function(a, b) { rho <- .3; C <- log((1 + rho) / (1 - rho)) / 2; Cp <- C; prev <- 0
    repeat { n <- (a + b)^2 / Cp^2 + 3; if (abs(n - prev) <= 1) break; prev <- n; Cp <- rho / (2 * (n - 1)) + C }; ceiling(n) },
  k6 = function(a, b) { n1 <- ceiling(((a * sqrt(V(.6, 2.5)) + b * sqrt(V(.75, 2.5))) / .15)^2); n1 + ceiling(n1 * 2.5) },
  k8 = function(a, b) { k <- .5; h <- log10(.45) / log10(.3); n1 <- ceiling(((1 + k * h) / (1 - h))^2 / k * (a + b)^2 / (.7 + .55 * k)); n1 + ceiling(n1 * k) },
  k9 = function(a, b) { psi <- 3; pi <- .4; ceiling((a * (1 + psi) + b * sqrt((1 + psi)^2 - (psi - 1)^2 * pi))^2 / ((psi - 1)^2 * pi)) },
  k11 = function(a, b) ceiling((a + b)^2 / .25 + a^2 / 2)
)
reps <- 20000
for (name in names(kinds)) {
  f <- kinds[[name]]
  t <- system.time(for (r in 1:reps) for (i in 1:17) f(zA[pairs[i, 1]], zB[pairs[i, 2]]))[["elapsed"]]
  cat(name, "per page", 1e9 * t / reps, "ns\n")
}
k5i <- function(rho) { a <- qnorm(.975); b <- qnorm(.8); C <- log((1 + rho) / (1 - rho)) / 2; Cp <- C; prev <- 0
  repeat { n <- (a + b)^2 / Cp^2 + 3; if (abs(n - prev) <= 1) break; prev <- n; Cp <- rho / (2 * (n - 1)) + C }; ceiling(n) }
t <- system.time(for (r in 1:reps) k5i(0.01))[["elapsed"]]
cat("k5 iteration rho 0.01", 1e9 * t / reps, "ns\n")
