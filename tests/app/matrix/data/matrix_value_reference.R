# The inverses, pseudo-inverses and Kronecker products written into the
# tables of matrix_value_inverse_test.cpp and matrix_value_arithmetic_test.cpp,
# row by row (complex values as real, imaginary). Run: Rscript matrix_value_reference.R
library(MASS)
options(digits=17)
p <- function(name, m) { cat(name, "\n"); v <- as.vector(t(m)); if (is.complex(v)) { cat(paste0("{", sprintf("%.17g", Re(v)), ", ", sprintf("%.17g", Im(v)), "}"), sep=",\n"); } else cat(sprintf("%.17g", v), sep=", "); cat("\n\n") }
A <- matrix(c(4,-2,1, 3,6,-4, 2,1,8), 3, byrow=TRUE)
p("solve(A)", solve(A))
B <- matrix(c(2,1,0,1, 1,3,1,0, 0,1,4,1, 1,0,1,5), 4, byrow=TRUE)
p("solve(B)", solve(B))
C <- matrix(c(1+2i, 2-1i, 0+1i, 3+0i, 1+1i, -1+0i, 0-2i, 1+0i, 2+3i), 3, byrow=TRUE)
p("solve(C)", solve(C))
P <- matrix(c(1,2, 3,4, 5,6), 3, byrow=TRUE)
p("ginv(P)", ginv(P))
Q <- matrix(c(1,2,3, 2,4,6), 2, byrow=TRUE)
p("ginv(Q)", ginv(Q))
Z <- matrix(c(1+1i, 2+0i, 0-1i, 1+0i, 1i, 3-2i), 2, byrow=TRUE)
p("ginv(Z)", ginv(Z))
K1 <- matrix(c(1,-2, 3,0.5), 2, byrow=TRUE); K2 <- matrix(c(2,0,1, -1,4,3), 2, byrow=TRUE)
p("kronecker(K1, K2)", kronecker(K1, K2))
KC <- matrix(c(1+1i, 2-1i), 1, byrow=TRUE); KR <- matrix(c(1,2), 2, byrow=TRUE)
p("kronecker(KC, KR)", kronecker(KC, KR))
p("kronecker(KR, KC)", kronecker(KR, KC))
p("kronecker(KC, t(KC))", kronecker(KC, t(KC)))
