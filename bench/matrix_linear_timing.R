# Calls per second of R's solve and eigen on random normal matrices of the
# orders of matrix_linear_bench.cpp, to read beside its output (its labels
# hold these rates as measured once on the development machine).
# Run by hand: Rscript bench/matrix_linear_timing.R (MASS from r-cran-mass)
set.seed(50)
rate <- function(name, n, body) {
  repeats <- max(3, round(2e7 / n^3))
  elapsed <- system.time(for (r in seq_len(repeats)) body())[["elapsed"]]
  cat(sprintf("%-12s n = %3d %10.1f calls/s\n", name, n, repeats / elapsed))
}
for (n in c(100, 200, 500)) {
  a <- matrix(rnorm(n * n), n)
  b <- matrix(rnorm(n), n)
  rate("solve(a, b)", n, function() solve(a, b))
  rate("solve(a)", n, function() solve(a))
  rate("eigen", n, function() eigen(a, only.values = TRUE))
}
# The orders of matrix_svd_bench.cpp: svd and MASS::ginv.
library(MASS)
for (n in c(20, 50, 100, 200)) {
  a <- matrix(rnorm(n * n), n)
  rate("svd", n, function() svd(a))
  rate("ginv", n, function() ginv(a))
}
