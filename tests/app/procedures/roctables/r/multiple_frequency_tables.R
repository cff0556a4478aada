# Expected values of tests/app/procedures/roctables/runs/multiple_frequency_tables_run_test.cpp.
# Rscript tests/app/procedures/roctables/r/multiple_frequency_tables.R
p <- function(label, x) cat(sprintf("%-40s %s\n", label, paste(sprintf("%.17g", x), collapse = " ")))

# Sheet X: numbers 0.1234567, 1, 1, 2.5, 2.5, 3, 3 and the texts "1 ", " 1", "yes", "Yes"
# (the texts trimmed and compared ignoring case: "1" twice, "yes" twice).
x <- c(0.1234567, 1, 1, 2.5, 2.5, 3, 3, "1", "1", "yes", "yes")
tab <- table(factor(x, levels = c("0.1234567", "1", "2.5", "3", "1 text", "yes")))
p("X counts", c(1, 2, 2, 2, 2, 2))
p("X percentages", 100 * c(1, 2, 2, 2, 2, 2) / 11)

# 2 x 2: a = 10, b = 20, c = 30, d = 40 (rows: the variable, columns: the grouping).
a <- 10; b <- 20; c <- 30; d <- 40; N <- a + b + c + d
chi2 <- (a * d - b * c)^2 * (N - 1) / ((a + b) * (c + d) * (a + c) * (b + d))
p("2x2 chi-squared (N - 1 form)", chi2)
p("2x2 P", pchisq(chi2, 1, lower.tail = FALSE))

# 3 x 2: the variable's categories 1, 2, 3 against the grouping A, B.
m <- matrix(c(12, 5, 7, 9, 3, 14), nrow = 3, byrow = TRUE)
t <- chisq.test(m, correct = FALSE)
p("3x2 chi-squared", t$statistic)
p("3x2 df", t$parameter)
p("3x2 P", t$p.value)
