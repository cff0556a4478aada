# Expected values of the intraclass correlation runs:
# Rscript intraclass_correlation.R
# The mean squares from anova(lm(value ~ subject + rater)) (the two-way
# table) and the within-subject mean square of the one-way table, the three
# forms and their 95% bounds written out with qf(0.975, ...); every number
# printed with 17 significant digits.
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")

icc <- function(name, Y) {
  cat("==", name, "\n")
  n <- nrow(Y); k <- ncol(Y)
  long <- data.frame(value = as.vector(Y), subject = factor(rep(1:n, k)), rater = factor(rep(1:k, each = n)))
  a <- anova(lm(value ~ subject + rater, data = long))
  MSR <- a["subject", "Mean Sq"]; MSC <- a["rater", "Mean Sq"]; MSE <- a["Residuals", "Mean Sq"]
  w <- anova(lm(value ~ subject, data = long))
  MSW <- w["Residuals", "Mean Sq"]
  cat("MSR, MSC, MSE, MSW:", f(c(MSR, MSC, MSE, MSW)), "\n")
  Fq <- function(a, b) qf(0.975, a, b)
  # One-way.
  s1 <- (MSR - MSW) / (MSR + (k - 1) * MSW); a1 <- (MSR - MSW) / MSR
  F0 <- MSR / MSW; FL <- F0 / Fq(n - 1, n * (k - 1)); FU <- F0 * Fq(n * (k - 1), n - 1)
  cat("one-way single, low, high:", f(c(s1, (FL - 1) / (FL + k - 1), (FU - 1) / (FU + k - 1))), "\n")
  cat("one-way average, low, high:", f(c(a1, 1 - 1 / FL, 1 - 1 / FU)), "\n")
  # Two-way, consistency.
  s2 <- (MSR - MSE) / (MSR + (k - 1) * MSE); a2 <- (MSR - MSE) / MSR
  F0 <- MSR / MSE; FL <- F0 / Fq(n - 1, (n - 1) * (k - 1)); FU <- F0 * Fq((n - 1) * (k - 1), n - 1)
  cat("consistency single, low, high:", f(c(s2, (FL - 1) / (FL + k - 1), (FU - 1) / (FU + k - 1))), "\n")
  cat("consistency average, low, high:", f(c(a2, 1 - 1 / FL, 1 - 1 / FU)), "\n")
  # Two-way, absolute agreement.
  r1 <- (MSR - MSE) / (MSR + (k - 1) * MSE + k * (MSC - MSE) / n)
  rk <- (MSR - MSE) / (MSR + (MSC - MSE) / n)
  v <- function(a, b) (a * MSC + b * MSE)^2 / ((a * MSC)^2 / (k - 1) + (b * MSE)^2 / ((n - 1) * (k - 1)))
  a <- k * r1 / (n * (1 - r1)); b <- 1 + k * r1 * (n - 1) / (n * (1 - r1)); vv <- v(a, b)
  Fs <- Fq(n - 1, vv); lo <- n * (MSR - Fs * MSE) / (Fs * (k * MSC + (k * n - k - n) * MSE) + n * MSR)
  Fs <- Fq(vv, n - 1); hi <- n * (Fs * MSR - MSE) / (k * MSC + (k * n - k - n) * MSE + n * Fs * MSR)
  cat("agreement single, low, high:", f(c(r1, lo, hi)), "; v", f(vv), "\n")
  a <- rk / (n * (1 - rk)); b <- 1 + rk * (n - 1) / (n * (1 - rk)); vv <- v(a, b)
  Fs <- Fq(n - 1, vv); lo <- n * (MSR - Fs * MSE) / (Fs * (MSC - MSE) + n * MSR)
  Fs <- Fq(vv, n - 1); hi <- n * (Fs * MSR - MSE) / (MSC - MSE + n * Fs * MSR)
  cat("agreement average, low, high:", f(c(rk, lo, hi)), "; v", f(vv), "\n")
}

# Shrout and Fleiss (1979), Table 2: six targets, four judges.
SF <- cbind(c(9, 6, 8, 7, 10, 6), c(2, 1, 4, 1, 5, 2), c(5, 3, 6, 2, 6, 4), c(8, 2, 8, 6, 9, 7))
icc("Shrout and Fleiss", SF)
# Sheet R: ten subjects, three raters.
R <- cbind(c(4.2, 5.1, 3.3, 6.0, 4.8, 5.5, 3.9, 4.4, 6.2, 5.0),
           c(4.6, 5.0, 3.9, 6.4, 5.3, 5.2, 4.1, 4.9, 6.0, 5.6),
           c(3.8, 4.7, 3.1, 5.7, 4.6, 5.8, 3.5, 4.0, 6.1, 4.7))
icc("sheet R", R)
