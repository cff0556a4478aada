# The R values written into the tables of the matrix built-in tests
# (matrix_determinant, matrix_solve, matrix_norm, matrix_value_svd,
# matrix_covariance and matrix_value_eigen), from the generator of
# reference_values.R. Run: Rscript matrix_builtins_reference.R
library(MASS)
uniform_stream <- function(seed, count) { x <- seed; v <- numeric(count)
  for (k in seq_len(count)) { x <- (16807 * x) %% 2147483647; v[k] <- x / 2147483647 - 0.5 }; v }
random_matrix <- function(seed, rows, cols = rows) matrix(uniform_stream(seed, rows * cols), rows, cols, byrow = TRUE)
complex_matrix <- function(seed, rows, cols) random_matrix(seed, rows, cols) + 1i * random_matrix(seed + 2, rows, cols)
f <- function(x) sprintf("%.17g", x)

# Determinants, powers and solutions.
for (n in c(1,2,3,5,8,12,20)) cat(n, sprintf("%.17g", det(random_matrix(4000 + n, n))), "\n")
A <- matrix(c(1,2,0, -1,3,1, 2,0,1), 3, 3, byrow=TRUE)
P <- A %*% A %*% A %*% A %*% A; cat("A5", sprintf("%.17g", t(P)), "\n")
P <- A %*% A; cat("A2", sprintf("%.17g", t(P)), "\n")
A <- random_matrix(5004, 4); B <- random_matrix(5005, 4, 3)
cat("X", sprintf("%.17g", t(solve(A, B))), "\n")

# Spectral norms of full-rank and rank-2 matrices.
for (s in list(c(3,3), c(4,3), c(3,4))) {
  a <- random_matrix(6000 + 10*s[1] + s[2], s[1], s[2])
  # rank 2: product of two random factors
  d <- random_matrix(6100 + 10*s[1] + s[2], s[1], 2) %*% random_matrix(6200 + 10*s[1] + s[2], 2, s[2])
  cat(s, "full", f(norm(a, "2")), f(norm(1e6*a, "2")), "\n")
  cat(s, "deficient", f(norm(d, "2")), f(norm(1e6*d, "2")), "\n")
  cat(f(t(d)), "\n")
}
cat(f(norm(matrix(c(1,2,3,4),2,2,byrow=TRUE),"2")), "\n")

# Singular values and ranks of constructed matrices.
cat("real43", f(svd(random_matrix(7043, 4, 3))$d), "\n")
cat("real35", f(svd(random_matrix(7035, 3, 5))$d), "\n")
cat("cplx32", f(svd(complex_matrix(7132, 3, 2))$d), "\n")
cat("row", f(svd(matrix(c(1,2,3), 1))$d), "\n")
for (s in list(c(5,4,2), c(4,6,3), c(6,6,1), c(3,3,3))) {
  a <- random_matrix(8000 + s[3], s[1], s[3]) %*% random_matrix(8100 + s[3], s[3], s[2])
  z <- complex_matrix(8200 + s[3], s[1], s[3]) %*% complex_matrix(8300 + s[3], s[3], s[2])
  cat(s, "qr", qr(a)$rank, qr(z)$rank, "svd", sum(svd(z)$d > 1e-10 * svd(z)$d[1]), "\n")
}
for (s in list(c(5,4,2), c(4,6,3), c(6,6,1), c(3,3,3))) {
  z <- complex_matrix(8200 + s[3], s[1], s[3]) %*% complex_matrix(8300 + s[3], s[3], s[2])
  e <- rbind(cbind(Re(z), -Im(z)), cbind(Im(z), Re(z)))
  cat(s, "embedded", qr(e)$rank, "\n")
}

# Pairwise covariances and correlations, cross products.
X <- cbind(c(1,2,3), c(NA,4,8)); print(cov(X, use="pairwise.complete.obs")); print(cov(X[,2:1], use="pairwise.complete.obs"))
X <- cbind(c(1,2,3), c(NA,NA,NA)); print(cov(X, use="pairwise.complete.obs")); print(suppressWarnings(cor(X, use="pairwise.complete.obs")))
X <- cbind(c(1,2,3,2), c(1,2,3,NA)); print(cor(X, use="pairwise.complete.obs"))
Y <- matrix(c(2.5, 1, NA, 4,
              3.1, 2, 7, NA,
              NA, 3.5, 6, 1,
              4.2, 5, 5.5, 2,
              5.0, NA, 4, 3.5,
              1.7, 6, 2, 5), 6, 4, byrow=TRUE)
cat("cov", f(t(cov(Y, use="pairwise.complete.obs"))), "\n")
cat("cor", f(t(cor(Y, use="pairwise.complete.obs"))), "\n")
X <- cbind(c(1,2,3), c(2,4,6)); print(cov(X)); print(cor(X))
A <- matrix(c(1,2,3,4,5,6),3,2,byrow=TRUE); print(crossprod(A))
Z <- matrix(c(1+2i, 3-1i, 0+1i, 2+0i, -1+1i, 4-2i), 3, 2, byrow=TRUE); print(t(Z) %*% Z)
print(cor(cbind(c(1,2,3,4), c(1,1,2,NA), c(5,5,5,6)), use="pairwise.complete.obs"))

# Eigenvalues, and the power sums of a complex matrix's eigenvalues.
for (s in c(9004, 9005, 9006)) { e <- eigen(random_matrix(s, 4))$values; cat(s, f(Re(e)), "|", f(Im(e)), "\n") }
m <- random_matrix(9103, 3); e <- eigen(m + t(m))$values; cat("sym", f(e), "\n")
# badly scaled: D A D^-1 with D = diag(1, 1e3, 1e-3, 1e6, 1)
D <- diag(c(1, 1e3, 1e-3, 1e6, 1)); B <- D %*% random_matrix(9205, 5) %*% solve(D)
cat("B", f(t(B)), "\n")
e <- eigen(B)$values; cat("Beig", f(Re(e)), "|", f(Im(e)), "\n")
Z <- complex_matrix(9303, 3, 3); e <- eigen(Z)$values
for (k in 1:3) { p <- sum(e^k); cat("Zpow", k, f(Re(p)), f(Im(p)), "\n") }
