# The expected numbers of tests/app/procedures/distplots/runs/
# reference_interval_run_test.cpp, in base R. Run by hand from this folder:
#   Rscript reference_interval.R
# Every number is printed with %.17g; the test pastes it with the call above.
source("../../descriptive/r/percentile_interval.R")
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")

# The fixtures. x40: log-normal scores with a low and a high outlier.
x40 <- c(round(exp(3 + 0.4 * qnorm(ppoints(38))), 2), 2.0, 120.0)
x40 <- x40[order((1:40 * 17) %% 41)]
# n = 119 and n = 120 for the CLSI ranks.
x120 <- round(50 + 10 * qnorm(ppoints(120)), 3)[order((1:120 * 37) %% 121)]
x119 <- x120[1:119]
# Power transformation lambda = 0.5 whose parametric lower limit lies
# below 0 on the transformed scale.
xp <- c(0.01, 0.02, 0.05, 0.1, 0.3, 0.8, 1.5, 3, 6, 12, 25, 40)

z2 <- c(1.644854, 1.959964, 2.575829, 3.290526731, 3.890591886)
z1 <- c(1.281552, 1.644854, 2.326348, 3.090232306, 3.719016485)

parametric <- function(y, z) {
  n <- length(y); m <- mean(y); s <- sd(y)
  se <- sqrt(var(y) * (2 / (n - 1) + 1 / n))
  lo <- m - z * s; hi <- m + z * s
  c(lo, lo - 1.644854 * se, lo + 1.644854 * se, hi, hi - 1.644854 * se, hi + 1.644854 * se)
}

moments <- function(x) {
  n <- length(x); m <- mean(x); s <- sd(x); d <- x - m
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
  zk <- if (is.finite(base) && base > 0) ((1 - 2 / (9 * A)) - base^(1/3)) / sqrt(2 / (9 * A)) else NA
  c(G1, G2, zs, 2 * pnorm(-abs(zs)), zk, 2 * pnorm(-abs(zk)), base)
}

# Tukey's biweight limits (Horn, Pesce and Copeland 1998) with the location
# iteration stopping on |T' - T| / |T'| < 1e-5 (|T' - T| < 1e-5 S at 0).
biweight <- function(x, t) biweight_at(x, quantile(x, 0.5, type = 5, names = FALSE), t)
biweight_at <- function(x, M, t) {
  mad <- median(abs(x - M))
  S <- 3.7 * mad / 0.6745
  T <- M
  repeat {
    u <- (x - T) / S; w <- ifelse(abs(u) < 1, (1 - u^2)^2, 0)
    Tn <- sum(w * x) / sum(w)
    done <- if (Tn != 0) abs(Tn - T) / abs(Tn) < 1e-5 else abs(Tn - T) < 1e-5 * S
    if (done) break
    T <- Tn
  }
  scale <- function(d, K) {
    u <- d / K; i <- abs(u) < 1
    A <- sum((1 - u[i]^2)^4 * u[i]^2); B <- sum((1 - 5 * u[i]^2) * (1 - u[i]^2))
    K * sqrt(length(x) * A / (B * max(B - 1, 1)))
  }
  s1 <- scale(x - M, 205.6 * mad / 0.6745)
  s2 <- scale(x - M, S)
  s3 <- scale(x - T, 3.7 * s2)
  sdstar <- sqrt(s1^2 + s3^2)
  c(T - t * sdstar, T + t * sdstar, T)
}

cat("x40:", f(x40), "\n")
cat("x40 mean sd var: ", f(c(mean(x40), sd(x40), var(x40))), "\n")
cat("x40 quantile type 5 at 50, 2.5, 97.5, 25, 75: ",
    f(quantile(x40, c(0.5, 0.025, 0.975, 0.25, 0.75), type = 5, names = FALSE)), "\n")
cat("x40 parametric 95% two-sided (lo, ci, hi, ci): ", f(parametric(x40, z2[2])), "\n")
cat("x40 parametric 90% lower only: ", f(parametric(x40, z1[1])[1:3]), "\n")
cat("x40 percentile_interval(x40, 0.025, 90), (0.975): ",
    f(c(percentile_interval(x40, 0.025, 90), percentile_interval(x40, 0.975, 90))), "\n")
cat("x40 moments G1 G2 zs ps zk pk: ", f(moments(x40)[1:6]), "\n")
cat("x40 biweight qt(1 - 0.025, 39): ", f(biweight(x40, qt(1 - 0.025, 39))), "\n")
# Reed: |(x(2) - x(1)) / R| > 1/3 at either end.
xs <- sort(x40); R <- xs[40] - xs[1]
cat("x40 Reed low high: ", (xs[2] - xs[1]) / R > 1/3, (xs[40] - xs[39]) / R > 1/3, "\n")
q <- quantile(x40, c(0.25, 0.75), type = 5, names = FALSE); iqr <- q[2] - q[1]
cat("x40 Tukey fences (type 5): ", f(c(q[1] - 1.5 * iqr, q[2] + 1.5 * iqr)), " outside: ",
    f(xs[xs < q[1] - 1.5 * iqr | xs > q[2] + 1.5 * iqr]), "\n")
lx <- log10(x40)
cat("log10 x40 mean sd: ", f(c(mean(lx), sd(lx))), "\n")
cat("log10 x40 parametric 95% back-transformed 10^: ", f(10^parametric(lx, z2[2])), "\n")
cat("log10 x40 type 5 2.5 97.5 back-transformed: ", f(10^quantile(lx, c(0.025, 0.975), type = 5, names = FALSE)), "\n")

cat("x120 quantile type 6 at 2.5, 97.5: ", f(quantile(x120, c(0.025, 0.975), type = 6, names = FALSE)), "\n")
s120 <- sort(x120)
cat("x120 CLSI ranks 1, 7 and 114, 120: ", f(c(s120[1], s120[7], s120[114], s120[120])), "\n")
cat("x119 quantile type 6 at 2.5, 97.5: ", f(quantile(x119, c(0.025, 0.975), type = 6, names = FALSE)), "\n")

y <- sqrt(xp)
cat("sqrt(xp) mean sd: ", f(c(mean(y), sd(y))), "\n")
pp <- parametric(y, z2[2])
cat("sqrt(xp) parametric lower (analysed): ", f(pp[1]), " upper back ^2: ", f(pp[4]^2), f(pp[5:6]^2), "\n")
ry <- -1 / xp
cat("lambda -1: 1/xp mean sd: ", f(c(mean(1 / xp), sd(1 / xp))), "\n")
cat("lambda -1 parametric 95% lower = 1 / (m + z s): ", f(1 / (mean(1 / xp) + z2[2] * sd(1 / xp))), "\n")

cat("1,2,3,4 moments G1 G2 (base of the cube root): ", f(moments(c(1, 2, 3, 4))[c(1, 2, 7)]), "\n")

# The biweight on a sample and its negation, and on a sample symmetric
# about 0.
xb <- c(-14.2, -11.5, -10.9, -10.1, -9.8, -9.5, -9.1, -8.8, -8.2, -7.9, -6.5, -3.0)
cat("biweight xb qt(0.975, 11): ", f(biweight(xb, qt(0.975, 11))), "\n")
cat("biweight -xb qt(0.975, 11): ", f(biweight(-xb, qt(0.975, 11))), "\n")
xsym <- c(-5, -3, -2, -1, -0.5, 0, 0.5, 1, 2, 3, 5)
cat("biweight xsym qt(0.975, 10): ", f(biweight(xsym, qt(0.975, 10))), "\n")
cat("x40 90% two-sided: quantile type 5 at 5, 95: ", f(quantile(x40, c(0.05, 0.95), type = 5, names = FALSE)),
    " percentile_interval(x40, 0.05, 90), (0.95): ",
    f(c(percentile_interval(x40, 0.05, 90), percentile_interval(x40, 0.95, 90))), "\n")
cat("x120 type 5 at 2.5, 97.5: ", f(quantile(x120, c(0.025, 0.975), type = 5, names = FALSE)),
    " percentile_interval(x120, 0.025, 90), (0.975): ",
    f(c(percentile_interval(x120, 0.025, 90), percentile_interval(x120, 0.975, 90))), "\n")

# The bootstrap intervals of the robust limits of xb, R = 100 with seed 978:
# the resamples are the sorted values at the indexes the seeded generator
# draws (reference_bootstrap_indexes.txt, 0-based), each with its median.
idx <- as.matrix(read.table("reference_bootstrap_indexes.txt", comment.char = "#"))
sx <- sort(xb)
boot <- apply(idx, 1, function(i) { r <- sx[i + 1]; biweight_at(r, median(r), qt(0.975, 11)) })
cat("bootstrap xb R = 100 seed 978: upper 5, 95; lower 5, 95: ",
    f(c(quantile(boot[2, ], c(0.05, 0.95), type = 5, names = FALSE),
        quantile(boot[1, ], c(0.05, 0.95), type = 5, names = FALSE))), "\n")
