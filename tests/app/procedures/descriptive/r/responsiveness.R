# Expected values of the Responsiveness runs: Rscript responsiveness.R
# The three indices written out; d is mean(y) - mean(x), or mean(x) -
# mean(y) when the difference is the first minus the second.
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
idx <- function(name, x, y, paired, firstMinusSecond = FALSE) {
  d <- if (firstMinusSecond) mean(x) - mean(y) else mean(y) - mean(x)
  sp <- sqrt((var(x) + var(y)) / 2)
  cat(name, if (paired) "paired" else "independent", if (firstMinusSecond) "x - y" else "y - x", "\n")
  cat("  mean, var, sd of x", f(c(mean(x), var(x), sd(x))), "\n")
  cat("  mean, var, sd of y", f(c(mean(y), var(y), sd(y))), "\n")
  cat("  d, pooled sd", f(c(d, sp)), "\n")
  cat("  effect size d / sd(x)", f(d / sd(x)), "; d / sqrt((var(x) + var(y)) / 2)", f(d / sp), "\n")
  if (paired) {
    e <- if (firstMinusSecond) x - y else y - x
    cat("  sd(e)", f(sd(e)), "; d / sd(e)", f(d / sd(e)), "\n")
  }
}
p <- c(12, 15, 11, 18, 14, 16, 13, 17, 10, 19)
q <- c(14, 18, 12, 21, 15, 20, 16, 19, 13, 22)
r <- c(15.5, 18.2, 13.1, 20.4, 16.8, 19.9, 14.7, 17.3, 21.6, 12.9, 18.8, 16.1)
idx("R1", p, q, TRUE)
idx("R1", p, q, TRUE, TRUE)
idx("R2", p, r, FALSE)
k <- c(5, 5, 5, 5, 5, 5); v <- c(6, 9, 7, 11, 8, 10)
idx("R3 constant first", k, v, TRUE)
