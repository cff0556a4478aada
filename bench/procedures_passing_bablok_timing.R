# The peer of procedures_passing_bablok_bench.cpp: the Passing-Bablok
# estimator with vectorised pairwise slopes on the same pairs,
# x = i + ((37 i) %% 101) / 100, y = 0.9 x + ((53 i) %% 97) / 10: 10,000
# pairs with the rank-formula limits, then 1,000 bootstrap replications of
# 300 pairs (estimate only) with percentile limits. Run by hand:
#   Rscript bench/procedures_passing_bablok_timing.R
big <- .Machine$double.xmax
pairs <- function(n) { i <- 1:n; x <- i + ((i * 37) %% 101) / 100; list(x = x, y = 0.9 * x + ((i * 53) %% 97) / 10) }
estimate <- function(x, y, limits = TRUE) {
  n <- length(x)
  j <- rep.int(2:n, 1:(n - 1)); i <- sequence(1:(n - 1))
  dx <- x[i] - x[j]; dy <- y[i] - y[j]
  keep <- !(dx == 0 & dy == 0); dx <- dx[keep]; dy <- dy[keep]
  s <- ifelse(dx == 0, ifelse(dy > 0, big, -big), dy / dx)
  N <- sum(s != -1); S <- sort(s[s > -1])
  b <- if (N %% 2 == 1) S[(N + 1) / 2] else (S[N / 2] + S[N / 2 + 1]) / 2
  a <- median(y - b * x)
  if (limits) {
    C <- 1.96 * sqrt(n * (n - 1) * (2 * n + 5) / 18); M1 <- trunc((N - C) / 2 + 0.5); M2 <- N - M1 + 1
    c(a, b, median(y - S[M2] * x), median(y - S[M1] * x), S[M1], S[M2])
  } else c(a, b)
}
d <- pairs(10000)
t1 <- system.time(out <- estimate(d$x, d$y))[["elapsed"]]
cat(sprintf("Passing-Bablok 10,000 pairs %8.1f ms\n", 1000 * t1))
d <- pairs(300); set.seed(978)
t2 <- system.time({
  v <- t(replicate(1000, { k <- sample.int(300, 300, TRUE); estimate(d$x[k], d$y[k], FALSE) }))
  q <- apply(v, 2, quantile, c(0.025, 0.975), type = 5)
})[["elapsed"]]
cat(sprintf("Passing-Bablok bootstrap 1,000 x 300 %8.1f ms\n", 1000 * t2))
