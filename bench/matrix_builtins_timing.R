# Calls per second of R's solve, det, svd, qr()$rank and eigen on random
# normal matrices of the orders of matrix_builtins_bench.cpp, to read beside
# its output (its labels hold these rates as measured once on the
# development machine). Run by hand: Rscript bench/matrix_builtins_timing.R
set.seed(50)
rate <- function(name, n, body) {
  repeats <- max(3, round(2e7 / n^3))
  elapsed <- system.time(for (r in seq_len(repeats)) body())[["elapsed"]]
  cat(sprintf("%-12s n = %3d %10.1f calls/s\n", name, n, repeats / max(elapsed, 1e-3)))
}
for (n in c(50, 100, 200)) {
  a <- matrix(rnorm(n * n), n)
  b <- matrix(rnorm(n), n)
  rate("solve", n, function() solve(a, b))
  rate("det", n, function() det(a))
  rate("svd", n, function() svd(a))
  rate("qr()$rank", n, function() qr(a)$rank)
  rate("eigen", n, function() eigen(a))
}
