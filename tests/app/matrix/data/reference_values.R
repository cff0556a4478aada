# Writes the reference values the matrix tests read. The matrices are made
# from the same minimal-standard generator as tests/app/matrix/test_matrices.h
# (16807 * x mod 2^31 - 1, value x / (2^31 - 1) - 0.5, rows filled in turn),
# so only R's results are stored. Run by hand from this folder:
#   Rscript reference_values.R
uniform_stream <- function(seed, count) {
  x <- seed
  v <- numeric(count)
  for (k in seq_len(count)) {
    x <- (16807 * x) %% 2147483647
    v[k] <- x / 2147483647 - 0.5
  }
  v
}
random_matrix <- function(seed, rows, cols = rows) matrix(uniform_stream(seed, rows * cols), rows, cols, byrow = TRUE)
fmt <- function(x) sprintf("%.17g", x)

orders <- c(1, 2, 3, 4, 5, 7, 10, 15, 20, 30, 50)
# eigen(A, only.values = TRUE) of the random matrix of seed 1000 + n and of
# the symmetric M + t(M) of seed 2000 + n.
lines <- character()
for (n in orders) {
  a <- random_matrix(1000 + n, n)
  ev <- eigen(a, only.values = TRUE)$values
  lines <- c(lines, sprintf("random %d %s %s", n, fmt(Re(ev)), fmt(Im(ev))))
  m <- random_matrix(2000 + n, n)
  ev <- eigen(m + t(m), only.values = TRUE)$values
  lines <- c(lines, sprintf("symmetric %d %s %s", n, fmt(Re(ev)), "0"))
}
writeLines(lines, "eigenvalues.txt")

# chol(A) of A = t(M) %*% M + I, M the integer matrix floor(20 * u) of seed
# 3000 + n: its elements are whole numbers, so A is the same in both programs.
lines <- character()
for (n in c(1, 2, 3, 4, 5, 8, 12, 20)) {
  m <- floor(20 * random_matrix(3000 + n, n))
  a <- t(m) %*% m + diag(n)
  u <- chol(a)
  for (i in seq_len(n)) for (j in i:n) lines <- c(lines, sprintf("%d %d %d %s", n, i - 1, j - 1, fmt(u[i, j])))
}
writeLines(lines, "cholesky.txt")
