# The numbers of the data comparison graph's runs
# (tests/app/procedures/distplots/runs/data_comparison_run_test.cpp): run
# by hand with Rscript; every value printed with %.17g. Percentiles are
# quantile(type = 5) (rank p n / 100 + 0.5, clamped to the ends); the
# whiskers end at the first value not below Q1 - 1.5 IQR and the last not
# above Q3 + 1.5 IQR; the far-out fences are Q1 - 3 IQR and Q3 + 3 IQR.
p <- function(label, v) cat(label, paste(sprintf("%.17g", v), collapse = ", "), "\n")
sample <- function(label, x) {
  cat("--", label, "\n")
  x <- sort(x); n <- length(x)
  q <- quantile(x, c(.25, .5, .75), type = 5, names = FALSE); iqr <- q[3] - q[1]
  p("n", n)
  p("Q1, median, Q3", q)
  lo <- x[x >= q[1] - 1.5 * iqr][1]; hi <- rev(x[x <= q[3] + 1.5 * iqr])[1]
  p("whiskers", c(lo, hi))
  p("indices inside", c(which(x >= q[1] - 1.5 * iqr)[1], max(which(x <= q[3] + 1.5 * iqr))))
  p("far-out fences", c(q[1] - 3 * iqr, q[3] + 3 * iqr))
  p("notch", q[2] + c(-1, 1) * 1.7 * 1.25 * iqr / (1.35 * sqrt(n)))
  m <- mean(x); s <- sd(x); se <- s / sqrt(n)
  p("mean, sd, se", c(m, s, se))
  p("mean -/+ qt(0.975, n - 1) * se", m + c(-1, 1) * qt(0.975, n - 1) * se)
  p("mean -/+ 2 sd", m + c(-2, 2) * s)
  p("2.5th, 97.5th (type 5)", quantile(x, c(.025, .975), type = 5, names = FALSE))
  p("10th, 90th (type 5)", quantile(x, c(.1, .9), type = 5, names = FALSE))
}
a <- c(3.5, -2, 7.25, 3.5, -0.5, 4, 6, 30)
b <- c(0, 1, 12, 2.5, -1)
sample("A", a)
sample("B", b)
# The logarithmic scale: every figure on log10(x); the page shows the
# values as read.
c1 <- c(1, 10, 100, 2, 5)
d1 <- c(3, 30, 0.5, 8)
sample("log10(C)", log10(c1))
sample("log10(D)", log10(d1))
p("C as read: min, max, median, P25, P75", c(min(c1), max(c1), quantile(c1, c(.5, .25, .75), type = 5, names = FALSE)))
