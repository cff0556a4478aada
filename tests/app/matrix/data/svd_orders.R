# Prints the rows of the singular value table of
# singular_value_decomposition_test.cpp (RandomOrdersAgreeWithR): chosen
# elements of svd(A)$d for random matrices made as test_matrices.h makes them
# (16807 * x mod 2^31 - 1, value x / (2^31 - 1) - 0.5, rows filled in turn;
# complex: the matrix of seed + 1i * that of seed + 2). Run by hand:
#   Rscript svd_orders.R
uniform_stream <- function(seed, count) {
  x <- seed
  v <- numeric(count)
  for (k in seq_len(count)) {
    x <- (16807 * x) %% 2147483647
    v[k] <- x / 2147483647 - 0.5
  }
  v
}
random_matrix <- function(seed, rows, cols) matrix(uniform_stream(seed, rows * cols), rows, cols, byrow = TRUE)
complex_matrix <- function(seed, rows, cols) random_matrix(seed, rows, cols) + 1i * random_matrix(seed + 2, rows, cols)
cases <- list(
  list(FALSE, 9601, 25, 25), list(FALSE, 9603, 50, 50), list(FALSE, 9605, 100, 100),
  list(FALSE, 9607, 200, 200), list(FALSE, 9609, 200, 7), list(FALSE, 9611, 7, 200),
  list(FALSE, 9613, 120, 40), list(FALSE, 9615, 40, 120), list(TRUE, 9621, 30, 30),
  list(TRUE, 9623, 60, 20), list(TRUE, 9625, 15, 45), list(TRUE, 9627, 100, 100))
for (c in cases) {
  a <- if (c[[1]]) complex_matrix(c[[2]], c[[3]], c[[4]]) else random_matrix(c[[2]], c[[3]], c[[4]])
  d <- svd(a)$d
  k <- length(d)
  for (i in unique(c(1, 2, (k + 1) %/% 2, k - 1, k))) {
    if (i >= 1 && i <= k)
      cat(sprintf("    {%s, %d, %d, %d, %d, %.17g},\n", if (c[[1]]) "true" else "false", c[[2]], c[[3]], c[[4]], i - 1, d[i]))
  }
}
# The close pair: svd(matrix(c(1, 0.001, 0, 1), 2, byrow = TRUE))$d and
# svd(matrix(c(1, 0.01i, 0, 1), 2, byrow = TRUE))$d
cat(sprintf("%.17g\n", svd(matrix(c(1, 0.001, 0, 1), 2, byrow = TRUE))$d))
cat(sprintf("%.17g\n", svd(matrix(c(1, 0.01i, 0, 1), 2, byrow = TRUE))$d))
