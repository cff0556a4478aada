# The data of outliers_compute_bench.cpp, timed in R for comparison:
# Rscript bench/outliers_compute_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7 + 1
x[(n - 9):n] <- x[(n - 9):n] + 1e6
esd <- function(x, alpha, k) {
  n <- length(x); y <- x
  for (i in 1:k) { m <- mean(y); s <- sd(y); j <- which.max(abs(y - m)); y <- y[-j] }
}
print(system.time(for (k in 1:3) {
  y <- sort(x); G <- max(abs(y - mean(y))) / sd(y); quantile(y, c(0.25, 0.75), type = 5); esd(y, 0.05, 10)
}) / 3)
px <- (1:n) / n * 10; py <- 3 + 2 * px + 0.1 * px^2 + sin(1:n)
print(system.time(for (k in 1:3) lm(py ~ px)) / 3)
print(system.time(for (k in 1:3) lm(py ~ px + I(px^2))) / 3)
print(system.time(for (k in 1:3) {
  f1 <- lm(py ~ px); r <- abs(residuals(f1)); p <- fitted(lm(r ~ px)); lm(py ~ px, weights = 1 / p^2)
}) / 3)
