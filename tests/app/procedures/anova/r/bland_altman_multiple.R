# The expected numbers of the Bland-Altman plot with multiple measurements
# per subject (tests/app/procedures/anova/runs/bland_altman_multiple_run_test.cpp).
# Both estimation methods written out with base R as the method defines
# them: tapply over the subjects for the subject means and variances, the
# within-subject variance checked against the residual mean square of
# anova(lm(d ~ factor(subject))), the MOVER limits with qchisq. Run by hand:
#   Rscript tests/app/procedures/anova/r/bland_altman_multiple.R
# and paste the printed literals into the test table.

p <- function(name, x) cat(sprintf("%-28s %.17g\n", name, x))

mover <- function(comp, df, m, sd, lower, upper) {
  V <- sum(comp)
  LV <- V - sqrt(sum(((1 - df / qchisq(0.025, df, lower.tail = FALSE)) * comp)^2))
  UV <- V + sqrt(sum(((df / qchisq(0.975, df, lower.tail = FALSE) - 1) * comp)^2))
  E <- 3.8416 * comp[1] / m
  a <- sqrt(3.8416 * (sqrt(UV) - sd)^2 + E)
  b <- sqrt(3.8416 * (sd - sqrt(max(LV, 0)))^2 + E)
  c(lower - a, lower + b, upper - b, upper + a)
}

# True value varies: pairs per row.
varies <- function(a, b, s, ratios = FALSE) {
  d <- if (ratios) log(a) - log(b) else a - b
  s <- factor(s)
  n <- length(d); m <- nlevels(s)
  nk <- as.vector(tapply(d, s, length))
  dk <- as.vector(tapply(d, s, mean))
  ssk <- as.vector(tapply(d, s, function(x) sum((x - mean(x))^2)))
  dbar <- mean(dk)
  B <- sum((dbar - dk)^2) / (m - 1)
  sw2 <- sum(ssk) / (n - m)
  # the residual mean square of the one-way ANOVA is the same s_w^2
  stopifnot(abs(sw2 - anova(lm(d ~ s))["Residuals", "Mean Sq"]) < 1e-12 * max(1, sw2))
  mh <- m / sum(1 / nk)
  W <- (1 - 1 / mh) * sw2
  sd <- sqrt(B + W)
  lo <- dbar - 1.96 * sd; hi <- dbar + 1.96 * sd
  ci <- mover(c(B, W), c(m - 1, n - m), m, sd, lo, hi)
  est <- c(dbar, sd, lo, hi, ci)
  if (ratios) est[-2] <- exp(est[-2])
  names(est) <- c("mean", "sd", "lower", "upper", "lowerLow", "lowerHigh", "upperLow", "upperHigh")
  list(est = est, B = B, W = W, df = c(m - 1, n - m))
}

# True value constant: replicates of A and of B read independently.
constant <- function(a, sa, b, sb, ratios = FALSE) {
  if (ratios) { a <- log(a); b <- log(b) }
  sa <- factor(sa); sb <- factor(sb, levels = levels(sa))
  m <- nlevels(sa); nA <- length(a); nB <- length(b)
  cA <- as.vector(tapply(a, sa, length)); cB <- as.vector(tapply(b, sb, length))
  mA <- as.vector(tapply(a, sa, mean)); mB <- as.vector(tapply(b, sb, mean))
  vA <- as.vector(tapply(a, sa, var)); vB <- as.vector(tapply(b, sb, var))
  dk <- mA - mB
  dbar <- mean(dk)
  B <- sum((dk - dbar)^2) / (m - 1)
  sA2 <- sum((cA - 1) * vA) / (nA - m); sB2 <- sum((cB - 1) * vB) / (nB - m)
  stopifnot(abs(sA2 - anova(lm(a ~ sa))["Residuals", "Mean Sq"]) < 1e-12 * max(1, sA2))
  WA <- (1 - 1 / (m / sum(1 / cA))) * sA2
  WB <- (1 - 1 / (m / sum(1 / cB))) * sB2
  sd <- sqrt(B + WA + WB)
  lo <- dbar - 1.96 * sd; hi <- dbar + 1.96 * sd
  ci <- mover(c(B, WA, WB), c(m - 1, nA - m, nB - m), m, sd, lo, hi)
  est <- c(dbar, sd, lo, hi, ci)
  if (ratios) est[-2] <- exp(est[-2])
  names(est) <- c("mean", "sd", "lower", "upper", "lowerLow", "lowerHigh", "upperLow", "upperHigh")
  list(est = est, B = B, W = c(WA, WB))
}

show <- function(title, r) {
  cat("==", title, "\n")
  for (k in names(r$est)) p(k, r$est[[k]])
}

# "paired": five subjects, subject 4 measured once, first appearing out of
# order (the subject numbers are sorted for the estimation).
s1 <- c(3, 3, 1, 1, 1, 2, 2, 3, 3, 4, 5, 5)
a1 <- c(8.7, 9.9, 10.2, 11.5, 9.8, 14.1, 13.0, 10.4, 8.1, 12.2, 15.3, 16.0)
b1 <- c(8.0, 9.0, 9.7, 11.9, 9.1, 13.2, 13.5, 10.9, 7.6, 11.0, 14.8, 15.1)
show("paired differences", varies(a1, b1, s1))
show("paired ratios", varies(a1, b1, s1, TRUE))

# "two by two": n = 4, m = 2: df 1 and 2.
s2 <- c(1, 1, 2, 2)
a2 <- c(5, 7, 10, 9)
b2 <- c(4, 7.5, 8, 9.5)
r2 <- varies(a2, b2, s2)
show("two by two", r2)
p("qchisq(0.025, 1, lower.tail = FALSE)", qchisq(0.025, 1, lower.tail = FALSE))
p("qchisq(0.975, 2, lower.tail = FALSE)", qchisq(0.975, 2, lower.tail = FALSE))

# "replicates": four subjects, A and B on rows of their own or shared,
# unequal counts.
sA <- c(1, 1, 1, 2, 2, 3, 3, 3, 4, 4)
xA <- c(20.1, 21.4, 19.8, 25.2, 26.0, 30.5, 29.1, 31.2, 18.0, 18.9)
sB <- c(1, 1, 2, 2, 2, 3, 3, 4, 4, 4)
xB <- c(19.0, 20.2, 24.1, 25.5, 23.9, 29.0, 30.2, 17.1, 16.5, 17.8)
show("replicates differences", constant(xA, sA, xB, sB))
show("replicates ratios", constant(xA, sA, xB, sB, TRUE))
