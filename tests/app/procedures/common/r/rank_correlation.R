# Expected values of the Spearman and Kendall rows of correlation_test.cpp
# (run by hand: Rscript rank_correlation.R).
options(digits = 17)
sp <- function(x, y) {
  rho <- cor(rank(x), rank(y)); n <- length(x)
  p <- suppressWarnings(cor.test(x, y, method = "spearman", exact = FALSE)$p.value)
  cat("rho", rho, "P", p, "ci", if (n > 3) tanh(atanh(rho) + c(-1, 1) * 1.96 / sqrt(n - 3)), "\n")
}
kt <- function(x, y) {
  t <- suppressWarnings(cor.test(x, y, method = "kendall", exact = FALSE, continuity = TRUE))
  cat("tau", t$estimate, "z", t$statistic, "P", t$p.value, "\n")
}
# Ties, negative values.
x1 <- c(1, 2, 2, 3, -1.5, 4, 2, 7); y1 <- c(3.2, 1, 5, 5, -2, 6, 0.5, 9)
sp(x1, y1)
# tau of tied data, z with the library's variance (4n + 10) / (9n(n - 1)).
tau <- cor(x1, y1, method = "kendall"); n <- length(x1)
pairs <- combn(n, 2); dx <- sign(x1[pairs[1, ]] - x1[pairs[2, ]]); dy <- sign(y1[pairs[1, ]] - y1[pairs[2, ]])
S <- sum(dx * dy); scale <- sqrt(sum(dx != 0)) * sqrt(sum(dy != 0))
z <- ((S - sign(S)) / scale) / sqrt((4 * n + 10) / (9 * n * (n - 1)))
cat("tied tau", tau, "z", z, "P", 2 * pnorm(-abs(z)), "\n")
# Untied, five pairs.
x2 <- c(4.1, -2.3, 0.7, 3.3, 1.9); y2 <- c(2.0, -1.1, 1.4, 0.3, 2.8)
sp(x2, y2); kt(x2, y2)
# n = 4, negative relation, untied.
x3 <- c(1, 2, 3, 4); y3 <- c(10, 7, 8, 2)
sp(x3, y3); kt(x3, y3)
# n = 3.
x4 <- c(1, 2, 3); y4 <- c(2, 1, 4)
sp(x4, y4); kt(x4, y4)
# Perfect monotone relation, n = 5.
x5 <- c(1, 2, 3, 4, 5); y5 <- exp(x5)
sp(x5, y5); kt(x5, y5)
