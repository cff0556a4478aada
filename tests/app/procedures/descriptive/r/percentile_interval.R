# The distribution-free interval of the q-th quantile (0 < q < 1) of a
# sample, at level L percent, between interpolated order statistics;
# sourced by the scripts beside it.
#
# With a = (1 - L / 100) / 2, let F(k) = pbeta(q, k + 1, n - k, lower.tail =
# FALSE): the binomial distribution function of Binomial(n, q) carried to
# real k (F(k) = pbinom(k, n, q) at whole k). The ranks are
#   r = 1 + the k with F(k) = a,   s = 1 + the k with F(k) = 1 - a,
# which is where the exact (Clopper-Pearson) upper limit at k / n, and the
# lower limit at (k + 1) / n, equal q. qbinom(a, n, q) and qbinom(1 - a, n, q)
# are the whole ranks the solutions lie just below: k lies in (qbinom - 1,
# qbinom]. The limits are the order statistics at r and s, linear between
# neighbours. No interval (NA) when r < 1 or s > n, or when q lies outside
# [u0, 1 - u0] with u0 = 1 - a^(1 / n), the upper limit of no success.
percentile_ranks <- function(n, q, L = 95) {
  a <- (1 - L / 100) / 2
  u0 <- 1 - a^(1 / n)
  if (q < u0 || q > 1 - u0) return(c(NA, NA))
  F <- function(k) pbeta(q, k + 1, n - k, lower.tail = FALSE)
  solve <- function(target) {
    k <- qbinom(target, n, q)
    if (k >= n) return(NA)
    lo <- max(k - 1, -1 + 1e-12)
    if (F(lo) > target) return(NA)
    if (F(k) == target) return(k)
    uniroot(function(x) F(x) - target, c(lo, k), tol = 1e-15)$root
  }
  r <- 1 + solve(a); s <- 1 + solve(1 - a)
  if (is.na(r) || is.na(s) || r < 1 || s > n) c(NA, NA) else c(r, s)
}
order_statistic <- function(xs, r) {
  k <- floor(r)
  if (k >= length(xs) || k == r) xs[k] else xs[k] + (r - k) * (xs[k + 1] - xs[k])
}
percentile_interval <- function(x, q, L = 95) {
  rs <- percentile_ranks(length(x), q, L)
  if (is.na(rs[1])) return(c(NA, NA))
  xs <- sort(x)
  c(order_statistic(xs, rs[1]), order_statistic(xs, rs[2]))
}
