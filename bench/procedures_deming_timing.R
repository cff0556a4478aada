# The peer of procedures_deming_bench.cpp: Deming regression with a
# replicate of X and a CV of Y of 4 %, written out in base R on the same
# columns: X = ((1:n) * 7919) %% 1000003 / 7 (SpreadValues),
# X2 = X + ((1:n) * 7) %% 11 / 10 - 0.5,
# Y = 1.02 X + ((1:n) * 104729) %% 1001 / 100 - 5. The error variances,
# the closed-form fit, cor.test, the jackknife and the perpendicular
# residuals: on 10^6 pairs with the leave-one-out sums downdated in vector
# form, on 10^4 pairs with every leave-one-out fit by sapply.
# Run by hand: Rscript bench/procedures_deming_timing.R
columns <- function(n) {
  i <- 1:n
  x <- (i * 7919) %% 1000003 / 7
  list(x1 = x, x2 = x + (i * 7) %% 11 / 10 - 0.5, y = 1.02 * x + (i * 104729) %% 1001 / 100 - 5)
}
slope <- function(sxx, syy, sxy, delta) {
  U <- (syy - delta * sxx) / (2 * sxy)
  U + sign(sxy) * sqrt(U^2 + delta)
}
deming <- function(d, downdated) {
  x <- (d$x1 + d$x2) / 2; dx <- d$x1 - d$x2; y <- d$y; n <- length(x)
  vx <- sum(dx^2) / (2 * n); vy <- (mean(y) * 4 / 100)^2
  mx <- mean(x); my <- mean(y)
  ex <- x - mx; ey <- y - my
  sxx <- sum(ex^2); syy <- sum(ey^2); sxy <- sum(ex * ey)
  b <- slope(sxx, syy, sxy, vy / vx); a <- my - b * mx
  ct <- cor.test(x, y)
  if (downdated) {
    k <- n / (n - 1)
    bi <- slope(sxx - k * ex^2, syy - k * ey^2, sxy - k * ex * ey, vy / ((sum(dx^2) - dx^2) / (2 * (n - 1))))
    ai <- (my - ey / (n - 1)) - bi * (mx - ex / (n - 1))
  } else {
    fits <- sapply(1:n, function(i) {
      xi <- x[-i]; yi <- y[-i]
      s <- slope(sum((xi - mean(xi))^2), sum((yi - mean(yi))^2), sum((xi - mean(xi)) * (yi - mean(yi))),
                 vy / (sum(dx[-i]^2) / (2 * (n - 1))))
      c(mean(yi) - s * mean(xi), s)
    })
    ai <- fits[1, ]; bi <- fits[2, ]
  }
  B <- n * b - (n - 1) * bi; A <- n * a - (n - 1) * ai
  t <- qt(0.975, n - 1)
  seB <- sd(B) / sqrt(n); seA <- sd(A) / sqrt(n)
  r <- (y - a - b * x) / sqrt(1 + b^2)
  c(a, b, seA, seB, a - t * seA, a + t * seA, b - t * seB, b + t * seB, sqrt(sum(r^2) / (n - 2)),
    ct$estimate, ct$conf.int)
}
big <- columns(1e6)
small <- columns(1e4)
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- deming(big, TRUE))[["elapsed"]]
t2 <- system.time(for (k in seq_len(repeats)) out <- deming(small, FALSE))[["elapsed"]]
cat(sprintf("Deming downdated 1e6  %8.1f ms\n", 1000 * t1 / repeats))
cat(sprintf("Deming direct 1e4     %8.1f ms\n", 1000 * t2 / repeats))
