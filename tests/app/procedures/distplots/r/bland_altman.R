# The Bland-Altman plot's figures written out in base R, for the run
# tests (bland_altman_run_test.cpp). Run by hand: Rscript bland_altman.R
# Differences d = A - B; percentages 100 d / x of the X quantity before any
# ranking; ratios on log(A) - log(B) and back through exp.
options(digits = 17)

ba <- function(A, B, kind = 1, axis = 0, what = "") {
  n <- length(A)
  x <- switch(as.character(axis), "1" = A, "5" = A, "2" = B, "6" = B, "3" = sqrt(A * B), (A + B) / 2)
  if (kind == 3) { y <- A / B; d <- log(A) - log(B) } else {
    y <- A - B; if (kind == 2) y <- 100 * y / x; d <- y }
  if (axis >= 4) x <- rank(x, ties.method = "average")
  m <- mean(d); s <- sd(d)
  h <- qt(0.975, n - 1) * s * sqrt(3.8416 / (2 * (n - 1)) + 1 / n)
  lim <- c(m - 1.96 * s, m + 1.96 * s)
  ci <- c(lim[1] - h, lim[1] + h, lim[2] - h, lim[2] + h)
  tt <- t.test(d)
  bias <- c(m, tt$conf.int)
  if (kind == 3) { lim <- exp(lim); ci <- exp(ci); bias <- exp(bias) }
  fit <- summary(lm(y ~ x))$coefficients
  q <- if (kind == 3) sum(d^2) else sum((A - B)^2)
  cr <- 1.96 * sqrt(q / n)
  crci <- c(1.96 * sqrt(q / qchisq(0.975, n)), 1.96 * sqrt(q / qchisq(0.025, n)))
  cat(sprintf("// %s: kind %d, axis %d\n", what, kind, axis))
  cat(sprintf("{%d, %d, %.17g, %.17g, {%.17g, %.17g, %.17g, %.17g, %.17g, %.17g}, {%.17g, %.17g, %.17g}, %.17g,\n",
              kind, axis, m, s, lim[1], lim[2], ci[1], ci[2], ci[3], ci[4], bias[1], bias[2], bias[3], tt$p.value))
  cat(sprintf(" {%.17g, %.17g, %.17g, %.17g}, %.17g, {%.17g, %.17g}},\n",
              fit[1, 1], fit[2, 1], fit[1, 2], fit[2, 2], cr, crci[1], crci[2]))
  if (axis >= 4) cat("// sorted x:", sort(x), "\n")
}

# The worked example.
ba(c(10, 12, 14), c(11, 11, 13), 1, 0, "part example")
# Nine pairs with negative differences, a tie in the mean and ties in B.
A <- c(10, 13, 9, 15, 11, 14, 8, 12, 16)
B <- c(11, 12, 11, 14, 12, 13, 10, 13, 15)
for (kind in 1:3) for (axis in 0:6) ba(A, B, kind, axis, "nine pairs")
# Three subgroups a, b, c in turn: per group the differences
G <- rep(c("a", "b", "c"), 3)
print(tapply(A - B, G, function(v) v))

# The peak-flow data of the 1986 paper (Wright and mini Wright meters,
# first readings): mean difference -2.1, SD 38.8 at the printed digits.
wright <- c(494, 395, 516, 434, 476, 557, 413, 442, 650, 433, 417, 656, 267, 478, 178, 423, 427)
mini <- c(512, 430, 520, 428, 500, 600, 364, 380, 658, 445, 432, 626, 260, 477, 259, 350, 451)
d <- wright - mini
cat(sprintf("peak flow: mean %.17g sd %.17g\n", mean(d), sd(d)))
