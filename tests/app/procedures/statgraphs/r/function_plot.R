# The function plot's automatic Y ranges: the formula at x from and 500
# steps on (x accumulated step by step, as the plot adds them), the range
# of the finite values, the cut back toward the origin of a range wider
# than 20, then the range handed to the axis: y from widened down by 1 %
# of |y from|, equal bounds opened.
options(digits = 17)
autoRange <- function(f, xfrom, xto) {
  step <- (xto - xfrom) / 500
  if (step == 0) step <- 1
  xs <- Reduce(function(a, b) a + step, seq_len(500), xfrom, accumulate = TRUE)
  xs <- xs[xs <= xto]
  v <- suppressWarnings(f(xs))
  v <- v[is.finite(v)]
  if (length(v) == 0) return(c(0, 1, 0, 1))
  r <- range(v)
  lo <- r[1]; hi <- r[2]
  if (hi - lo > 20) {
    if (hi > 1 && lo < 4.99) hi <- 4.99
    if (lo < -1 && hi > -4.99) lo <- -4.99
  }
  inForce <- c(lo, hi)
  if (lo == hi) hi <- if (lo < 0) abs(lo) else lo + 1
  c(inForce, lo - abs(lo) * 0.01, hi)
}
cases <- list(
  list("1/x", function(x) 1 / x, -3, 3),
  list("exp(x)", function(x) exp(x), 0, 10),
  list("2", function(x) rep(2, length(x)), -3, 3),
  list("-2", function(x) rep(-2, length(x)), -3, 3),
  list("sin(x)", function(x) sin(x), -3, 3),
  list("sqrt(x)", function(x) sqrt(x), -3, 3)
)
for (c in cases) {
  cat(c[[1]], ": ")
  cat(format(autoRange(c[[2]], c[[3]], c[[4]]), digits = 17), "\n")
}
