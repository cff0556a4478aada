# R's svd, ppois and dbinom on the data of machine_accuracy_bench.cpp, to
# read beside its output. Run by hand: Rscript bench/machine_accuracy_timing.R
uniform_matrix <- function(seed, n) {
  x <- seed
  v <- numeric(n * n)
  for (k in seq_len(n * n)) {
    x <- (16807 * x) %% 2147483647
    v[k] <- x / 2147483647 - 0.5
  }
  matrix(v, n, n, byrow = TRUE)
}
for (n in c(50, 100, 200)) {
  a <- uniform_matrix(4000 + n, n)
  repeats <- max(3, round(2e7 / n^3))
  elapsed <- system.time(for (r in seq_len(repeats)) svd(a))[["elapsed"]]
  cat(sprintf("svd        n = %3d %10.3f ms per call\n", n, 1000 * elapsed / repeats))
}
i <- 0:(1e6 - 1)
lambda <- 0.5 + (i %% 997) * 3
x <- floor(lambda * (0.8 + 0.04 * (i %% 11)))
elapsed <- system.time(for (r in 1:5) ppois(x, lambda))[["elapsed"]] / 5
cat(sprintf("ppois      10^6 arguments %10.1f ms\n", 1000 * elapsed))
n <- 10 + (i %% 1009) * 100
p <- 0.05 + 0.9 * (i %% 13) / 12
sd <- sqrt(n * p * (1 - p))
x <- pmin(pmax(floor(n * p + (i %% 5 - 2) * sd), 0), n)
elapsed <- system.time(for (r in 1:5) dbinom(x, n, p))[["elapsed"]] / 5
cat(sprintf("dbinom     10^6 arguments %10.1f ms\n", 1000 * elapsed))
