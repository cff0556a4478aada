# The peer of procedures_multiple_method_comparison_bench.cpp: R on the same
# 10^6 rows, r = ((1:n) * 7919) %% 1000003 / 7 + 1 (SpreadValues + 1) and
# 23 methods m_k = r (1 + k / 1000) + sin((1:n) k). For each method: the
# differences, mean, sd, t interval, limits and their intervals, lm of the
# differences on r with confint and the slope's P, and the median and 95th
# percentile of the absolute percentage errors (quantile type 5, which
# sorts) with the order statistics of their intervals.
# Run by hand: Rscript bench/procedures_multiple_method_comparison_timing.R
n <- 1e6
r <- ((1:n) * 7919) %% 1000003 / 7 + 1
ms <- lapply(1:23, function(k) r * (1 + k / 1000) + sin((1:n) * k))
one <- function(x) {
  d <- x - r
  nn <- length(d); s <- sd(d); m <- mean(d)
  t <- qt(0.975, nn - 1)
  lim <- m + c(-1, 1) * 1.96 * s
  h <- t * s * sqrt(3.8416 / (2 * (nn - 1)) + 1 / nn)
  fit <- lm(d ~ r)
  ci <- confint(fit); p <- summary(fit)$coefficients[2, 4]
  e <- sort(100 * abs((r - x) / r))
  q <- quantile(e, c(0.5, 0.95), type = 5)
  k <- qbinom(c(0.025, 0.975), nn, 0.5)
  c(m, s, lim - h, lim + h, ci, p, q, e[k])
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- lapply(ms, one))[["elapsed"]]
cat(sprintf("Comparison of multiple methods %8.1f ms\n", 1000 * t1 / repeats))
