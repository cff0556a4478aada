# Expected values of the interval likelihood ratio runs:
# Rscript interval_likelihood_ratios.R
# No package computes interval likelihood ratios, so they are written out
# in base R: counts by table(cut(x, c(-Inf, upper), right = TRUE), code),
# the ratio (p * N) / (q * P) and its 95% interval on the log scale
# (Simel, Samsa and Matchar 1991): a count of 0 taken as 0.5, an interval
# holding every case as P - 0.5 and N - 0.5; lower bound 0 when p is 0.5,
# upper bound infinite when q is 0.5. Every number with 17 digits.
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")

lr <- function(p, q, P, N) {
  ratio <- if (q == 0) Inf else (p * N) / (q * P)
  if (p == 0 && q == 0) return(c(ratio, 0, Inf))
  if (p == P && q == N) { p <- P - 0.5; q <- N - 0.5 }
  if (p == 0) p <- 0.5
  if (q == 0) q <- 0.5
  l <- (p / P) / (q / N)
  se <- sqrt(1 / p - 1 / P + 1 / q - 1 / N)
  b <- l * exp(c(-1, 1) * 1.96 * se)
  if (p == 0.5) b[1] <- 0
  if (q == 0.5) b[2] <- Inf
  c(ratio, b)
}

report <- function(name, x, code, upper) {
  cat("==", name, "\n")
  t <- table(cut(x, c(-Inf, upper), right = TRUE), factor(code, levels = c(1, 0)))
  P <- sum(code == 1); N <- sum(code == 0)
  cat("P", P, "N", N, "\n")
  for (i in seq_along(upper)) {
    p <- t[i, 1]; q <- t[i, 2]
    cat("upper", f(upper[i]), "p", p, "q", q, "lr, lower, upper", f(lr(p, q, P, N)), "\n")
  }
}

# Sheet S: five test values, single-value intervals.
xs <- c(3, 1, 4, 2, 1, 5, 3, 4, 1, 2, 1, 3, 4, 2, 1, 5, 3, 4, 2, 1, 3, 4, 2, 1, 2, 3)
ds <- c(1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0)
report("S single values", xs, ds, c(1, 2, 3, 4, 5))
# The same sheet with the intervals typed 0.5-1.5, 1.5-2.5, 2.5-3.5,
# 3.5-3.9 (no case) and 3.9-5.
report("S typed intervals", xs, ds, c(1.5, 2.5, 3.5, 3.9, 5))
# Everything in one interval: ratio 1, interval with P - 0.5 and N - 0.5.
report("S one interval", xs, ds, c(5))

# Sheet E: 13 distinct values; the default scale has width 2 from 0.
xe <- c(1:13, 2, 4, 6, 8, 10, 12, 13)
de <- c(0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0)
report("E equal widths", xe, de, seq(2, 14, 2))
