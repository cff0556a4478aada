# Expected report cells of the Summary statistics run on a worksheet of
# 2,400 rows (summary_statistics_run_test.cpp, "TheReportOfAFewThousandRows"):
# Rscript summary_statistics_report.R
# Row i (1-based) holds the text "n/a" when i %% 97 == 0, nothing when
# i %% 89 == 0, and otherwise floor((s - 6) * 40) / 4 with s the sum of
# twelve draws of the generator u <- (69069 u + 1) %% 2^32 (from u = 1,
# twelve a row, each divided by 2^32, added in order): nearly normal, with
# ties and negative values. The grouping column holds a, b or c by
# (i * 31) %% 7.
# Skewness and kurtosis tests are written out from their published
# definitions (D'Agostino 1970; Anscombe and Glynn 1983); the interval of
# a percentile lies between interpolated order statistics
# (percentile_interval.R); the trimmed mean's interval is Yuen's, from the
# winsorized sample.
script <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])
source(file.path(dirname(script), "percentile_interval.R"))
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
i <- 1:2400
u <- 1; draws <- numeric(12 * length(i))
for (k in seq_along(draws)) { u <- (69069 * u + 1) %% 4294967296; draws[k] <- u / 4294967296 }
draws <- matrix(draws, ncol = 12, byrow = TRUE)
s <- numeric(length(i)); for (k in 1:12) s <- s + draws[, k]
x <- floor((s - 6) * 40) / 4
g <- c("a", "a", "a", "b", "b", "c", "c")[(i * 31) %% 7 + 1]
keep <- i %% 97 != 0 & i %% 89 != 0
rows <- i[keep]; x <- x[keep]; g <- g[keep]
tests <- function(x) {
  n <- length(x); m <- mean(x); s <- sd(x); d <- x - m
  G1 <- n / ((n - 1) * (n - 2)) * sum(d^3) / s^3
  G2 <- n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * sum(d^4) / s^4 - 3 * (n - 1)^2 / ((n - 2) * (n - 3))
  g1 <- G1 * (n - 2) / sqrt(n * (n - 1)); Y <- g1 * sqrt((n + 1) * (n + 3) / (6 * (n - 2)))
  b2 <- 3 * (n^2 + 27 * n - 70) * (n + 1) * (n + 3) / ((n - 2) * (n + 5) * (n + 7) * (n + 9))
  W2 <- sqrt(2 * (b2 - 1)) - 1; delta <- 1 / sqrt(log(sqrt(W2))); alpha <- sqrt(2 / (W2 - 1))
  zs <- delta * asinh(Y / alpha)
  xk <- G2 * (n - 2) * (n - 3) / ((n + 1) * (n - 1) * sqrt(24 * n * (n - 2) * (n - 3) / ((n + 1)^2 * (n + 3) * (n + 5))))
  sb <- 6 * (n^2 - 5 * n + 2) / ((n + 7) * (n + 9)) * sqrt(6 * (n + 3) * (n + 5) / (n * (n - 2) * (n - 3)))
  A <- 6 + (8 / sb) * (2 / sb + sqrt(1 + 4 / sb^2))
  zk <- ((1 - 2 / (9 * A)) - ((1 - 2 / A) / (1 + xk * sqrt(2 / (A - 4))))^(1/3)) / sqrt(2 / (9 * A))
  c(G1, 2 * pnorm(-abs(zs)), G2, 2 * pnorm(-abs(zk)), pchisq(zs^2 + zk^2, 2, lower.tail = FALSE))
}
trimmed <- function(x, percent) {
  n <- length(x); xs <- sort(x); k <- floor(n * percent / 200); h <- n - 2 * k
  w <- xs; if (k > 0) { w[1:k] <- xs[k + 1]; w[(n - k + 1):n] <- xs[n - k] }
  se <- sqrt(sum((w - mean(w))^2)) / sqrt(h * (h - 1)); t <- qt(0.975, h - 1); m <- mean(x, trim = percent / 200)
  c(h, m, m - t * se, m + t * se)
}
describe <- function(name, x, rows) {
  n <- length(x); xs <- sort(x); m <- mean(x); s <- sd(x); t <- qt(0.975, n - 1)
  p <- c(2.5, 5, 10, 25, 75, 90, 95, 97.5)
  cat(name, "\n")
  cat("  n, min, its row, max, its row:", f(c(n, min(x), rows[which.min(x)], max(x), rows[which.max(x)])), "\n")
  cat("  mean, CI:", f(c(m, m - t * s / sqrt(n), m + t * s / sqrt(n))), "\n")
  cat("  median, CI:", f(c(quantile(x, 0.5, type = 5, names = FALSE), percentile_interval(x, 0.5))), "\n")
  cat("  var, sd, sd/mean, se:", f(c(var(x), s, s / m, s / sqrt(n))), "\n")
  cat("  G1, its P, G2, its P, D'Agostino-Pearson P:", f(tests(x)), "\n")
  cat("  percentiles:", f(quantile(x, p / 100, type = 5, names = FALSE)), "\n")
  for (q in p) cat("  CI of", q, ":", f(percentile_interval(x, q / 100)), "\n")
}
describe("all values", x, rows)
cat("  trimmed 10%: h, mean, CI:", f(trimmed(x, 10)), "\n")
for (k in c("a", "b", "c")) describe(paste("category", k), x[g == k], rows[g == k])
# The variable X+40 (all values positive): geometric and harmonic means.
y <- x + 40; n <- length(y); t <- qt(0.975, n - 1)
ly <- log10(y); iy <- 1 / y
cat("X+40 geometric mean, CI:", f(10^c(mean(ly), mean(ly) - t * sd(ly) / sqrt(n), mean(ly) + t * sd(ly) / sqrt(n))), "\n")
cat("X+40 harmonic mean, CI:", f(1 / c(mean(iy), mean(iy) + t * sd(iy) / sqrt(n), mean(iy) - t * sd(iy) / sqrt(n))), "\n")
