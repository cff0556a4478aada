# Deming regression with jackknife standard errors, written out in base R
# (the closed form of the fit, leave-one-out fits by sapply), for the
# numbers of tests/app/procedures/distplots/runs/deming_run_test.cpp.
# Run: Rscript deming.R
# x, y: the methods (the means of the replicates where given); dx, dy: the
# differences of the two measurements of each case (NULL: no replicates,
# the CV in percent gives the error variance).
deming <- function(x, y, dx = NULL, dy = NULL, cvx = NA, cvy = NA) {
  n <- length(x)
  errvar <- function(v, d, cv) if (is.null(d)) (mean(v) * cv / 100)^2 else sum(d^2) / (2 * length(d))
  fit <- function(x, y, vx, vy) {
    delta <- vy / vx
    Sxx <- sum((x - mean(x))^2); Syy <- sum((y - mean(y))^2)
    Sxy <- sum((x - mean(x)) * (y - mean(y)))
    U <- (Syy - delta * Sxx) / (2 * Sxy)
    b <- U + sign(Sxy) * sqrt(U^2 + delta)
    c(mean(y) - b * mean(x), b)
  }
  vx <- errvar(x, dx, cvx); vy <- errvar(y, dy, cvy)
  full <- fit(x, y, vx, vy)
  a <- full[1]; b <- full[2]
  # A method without replicates keeps its full-sample error variance.
  loo <- sapply(1:n, function(i) {
    vxi <- if (is.null(dx)) vx else sum(dx[-i]^2) / (2 * (n - 1))
    vyi <- if (is.null(dy)) vy else sum(dy[-i]^2) / (2 * (n - 1))
    fit(x[-i], y[-i], vxi, vyi)
  })
  A <- n * a - (n - 1) * loo[1, ]
  B <- n * b - (n - 1) * loo[2, ]
  seA <- sd(A) / sqrt(n); seB <- sd(B) / sqrt(n)
  t <- qt(0.975, n - 1)
  r <- (y - a - b * x) / sqrt(1 + b^2)
  ct <- cor.test(x, y)
  out <- c(meanX = mean(x), meanY = mean(y),
           cvX = 100 * sqrt(vx) / mean(x), cvY = 100 * sqrt(vy) / mean(y),
           vx = vx, vy = vy, ratio = vx / vy, a = a, b = b, seA = seA, seB = seB,
           aLow = a - t * seA, aHigh = a + t * seA, bLow = b - t * seB, bHigh = b + t * seB,
           residualSd = sqrt(sum(r^2) / (n - 2)), r = unname(ct$estimate),
           # The program's interval of r takes z = 1.96, as published
           # tables do; cor.test's conf.int takes qnorm(0.975).
           rLow = tanh(atanh(unname(ct$estimate)) - 1.96 / sqrt(n - 3)),
           rHigh = tanh(atanh(unname(ct$estimate)) + 1.96 / sqrt(n - 3)),
           rLowCorTest = ct$conf.int[1], rHighCorTest = ct$conf.int[2])
  out
}
show <- function(name, v) {
  cat(name, "\n")
  for (k in names(v)) cat(sprintf("  %-11s %.17g\n", k, v[[k]]))
}
# The published worked example: both CVs 5 %.
show("worked example", deming(1:6, c(1.1, 2.0, 2.9, 4.2, 5.1, 5.8), cvx = 5, cvy = 5))
# Equal CVs and equal means: delta 1, the orthogonal regression.
show("equal means", deming(c(2, 4, 5, 7, 9, 3), c(3, 5, 4, 6, 8, 4), cvx = 5, cvy = 5))
# Replicates: the first and second measurement of each method.
x1 <- c(10.1, 12.3, 14.2, 16.8, 18.1, 20.5, 22.0, 25.3)
x2 <- c(10.5, 12.0, 14.9, 16.1, 18.6, 20.1, 22.8, 24.9)
y1 <- c(10.8, 12.1, 15.0, 17.5, 18.0, 21.4, 23.1, 26.0)
y2 <- c(10.2, 12.9, 14.6, 17.0, 18.9, 21.0, 22.4, 26.8)
show("replicates of X", deming((x1 + x2) / 2, y1, dx = x1 - x2, cvy = 4))
show("replicates of Y", deming(x1, (y1 + y2) / 2, dy = y1 - y2, cvx = 3))
show("replicates of both", deming((x1 + x2) / 2, (y1 + y2) / 2, dx = x1 - x2, dy = y1 - y2))
# Negatively related methods.
show("negative", deming(c(1, 2, 3, 4, 5, 6, 7), c(20, 18.5, 17.2, 15.1, 14.4, 12.0, 11.1), cvx = 6, cvy = 3))
# Three groups (the grouping does not enter the fit).
show("groups", deming(c(5, 7, 8, 10, 12, 13, 15, 17, 20), c(5.5, 6.8, 8.9, 9.7, 12.6, 13.1, 15.9, 16.4, 21.0),
                      cvx = 5, cvy = 5))
# One dominant outlier: the downdated jackknife against the direct one.
show("outlier", deming(c(1, 2, 3, 4, 5, 6, 1000), c(1.2, 1.9, 3.1, 4.0, 5.2, 5.9, 1003), cvx = 2, cvy = 2))
# A leave-one-out fit without a slope: without pair 6 Sxy is 0.
x <- 1:6; y <- c(3, 1, 2, 1, 3, 9)
cat("sxy zero without pair 6:", sprintf("%.17g", sum((x[-6] - mean(x[-6])) * (y[-6] - mean(y[-6])))), "\n")
show("sxy zero", deming(x, y, cvx = 5, cvy = 5))
