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

# MASS::ginv(A) of full-rank and rank-deficient matrices, real and complex,
# as "case i j re im". A rank-r matrix is the product of random n x r and
# r x m factors (seeds seed and seed + 1; complex: + 1i * the matrices of
# seeds + 2 and + 3) scaled to a largest modulus of 1/4, as KnownRank in
# tests/app/matrix/factor_checks.h; a full-rank one the matrix of the seed.
library(MASS)
complex_matrix <- function(seed, rows, cols) random_matrix(seed, rows, cols) + 1i * random_matrix(seed + 2, rows, cols)
known_rank <- function(make, seed, n, r, m) {
  a <- make(seed, n, r) %*% make(seed + 1, r, m)
  a * (0.25 / max(Mod(a)))
}
cases <- list(
  real_full = random_matrix(9101, 5, 3),
  real_rank2 = known_rank(random_matrix, 9111, 6, 2, 5),
  complex_full = complex_matrix(9121, 3, 4),
  complex_rank2 = known_rank(complex_matrix, 9131, 5, 2, 4))
lines <- character()
for (name in names(cases)) {
  x <- ginv(cases[[name]])
  for (i in seq_len(nrow(x))) for (j in seq_len(ncol(x)))
    lines <- c(lines, sprintf("%s %d %d %s %s", name, i - 1, j - 1, fmt(Re(x[i, j])), fmt(Im(x[i, j]))))
}
writeLines(lines, "pseudo_inverse.txt")

# svd(A)$d, decreasing, as "case k d": matrices made as above; "separated"
# ones have their column j scaled by 4^-j, which keeps their singular values
# apart.
separated <- function(a) a %*% diag(4^-(0:(ncol(a) - 1)))
cases <- list(
  real_6x4 = random_matrix(9501, 6, 4),
  real_4x6 = random_matrix(9511, 4, 6),
  real_rank2 = known_rank(random_matrix, 9541, 5, 2, 6),
  real_separated = separated(random_matrix(9561, 5, 5)),
  complex_5x3 = complex_matrix(9521, 5, 3),
  complex_3x5 = complex_matrix(9531, 3, 5),
  complex_rank2 = known_rank(complex_matrix, 9551, 4, 2, 5),
  complex_separated = separated(complex_matrix(9571, 4, 4)))
lines <- character()
for (name in names(cases)) {
  d <- svd(cases[[name]])$d
  lines <- c(lines, sprintf("%s %d %s", name, seq_along(d) - 1, fmt(d)))
}
writeLines(lines, "svd.txt")
