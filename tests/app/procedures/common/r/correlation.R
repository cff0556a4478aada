# Expected values of correlation_test.cpp (run by hand: Rscript correlation.R).
options(digits = 17)
x <- c(2.1, -0.4, 3.7, 1.2, 5.9, -1.8, 0.3)
y <- c(1.0, 0.2, 2.9, 2.2, 4.1, -0.7, 1.5)
t <- cor.test(x, y); r <- t$estimate
cat("r", r, "t", t$statistic, "P", t$p.value, "ci", tanh(atanh(r) + c(-1, 1) * 1.96 / sqrt(length(x) - 3)), "\n")
x2 <- c(1, 2, 3, 4, 5, 6, 7, 8); y2 <- c(8, 6, 7, 5, 3, 4, 1, 2)
t <- cor.test(x2, y2); r <- t$estimate
cat("r", r, "t", t$statistic, "P", t$p.value, "ci", tanh(atanh(r) + c(-1, 1) * 1.96 / sqrt(length(x2) - 3)), "\n")
x3 <- c(1, 2, 3); y3 <- c(2, 1, 4)
t <- cor.test(x3, y3); cat("r", t$estimate, "P", t$p.value, "\n")
cat("ci 0.5 28", tanh(atanh(0.5) + c(-1, 1) * 1.96 / sqrt(25)), "\n")
