# The numbers of the frequency-table tests (runs/frequency_tables_run_test.cpp):
# counts, percentages, the chi-squared statistic of the table with its
# degrees of freedom and P, the contingency coefficient and the trend test.
# Run by hand: Rscript frequency_tables.R
p17 <- function(label, x) cat(label, paste(sprintf("%.17g", x), collapse = " "), "\n")
cases <- function(counts, xs, ys) {
  x <- rep(rep(xs, times = length(ys)), times = as.vector(counts))
  y <- rep(rep(ys, each = length(xs)), times = as.vector(counts))
  list(x = x, y = y)
}

# 2 x 2: a = 10, b = 20, c = 30, d = 40 (x = 1, 2 rows; y = 1, 2 columns)
d <- cases(matrix(c(10, 30, 20, 40), 2), c(1, 2), c(1, 2))
t <- table(d$x, d$y); n <- sum(t)
s <- chisq.test(t, correct = FALSE)$statistic * (n - 1) / n
p17("2x2 chisq.test(t, correct = FALSE)$statistic * (n - 1) / n", s)
p17("2x2 pchisq(stat, 1, lower.tail = FALSE)", pchisq(s, 1, lower.tail = FALSE))
p17("2x2 sqrt(X2 / (X2 + n))", sqrt(s / (s + n)))
p17("2x2 prop.table(t, 1)", t(prop.table(t, 1)))
p17("2x2 prop.table(t, 2)", t(prop.table(t, 2)))
p17("2x2 prop.table(t)", t(prop.table(t)))
p17("2x2 addmargins(t)", t(addmargins(t)))

# One variable counted 10, 20, 30
x <- rep(c(1, 2, 3), c(10, 20, 30))
r <- chisq.test(table(x))
p17("one chisq.test(table(x)) statistic parameter p.value", c(r$statistic, r$parameter, r$p.value))

# 3 x 2 with numeric rows 1, 2, 3: events (y = 1) 10, 30, 20 of 50 each
d <- cases(matrix(c(10, 30, 20, 40, 20, 30), 3), c(1, 2, 3), c(1, 2))
t <- table(d$x, d$y)
r <- chisq.test(t, correct = FALSE)
p17("3x2 chisq.test(t, correct = FALSE) statistic parameter p.value", c(r$statistic, r$parameter, r$p.value))
tr <- prop.trend.test(c(10, 30, 20), c(50, 50, 50))
p17("3x2 prop.trend.test(c(10, 30, 20), c(50, 50, 50)) statistic p.value", c(tr$statistic, tr$p.value))
tr <- prop.trend.test(c(10, 20, 30), c(50, 50, 50))
p17("3x2 prop.trend.test(c(10, 20, 30), c(50, 50, 50)) statistic p.value", c(tr$statistic, tr$p.value))
r <- chisq.test(matrix(c(10, 20, 30, 40, 30, 20), 3), correct = FALSE)
p17("3x2 (10, 20, 30 events) chisq.test statistic", r$statistic)

# 2 x 3 over numeric columns 1, 2, 3: row 1 (x = 1) holds the events 4, 9, 17
# of 20, 25, 30
d <- cases(matrix(c(4, 16, 9, 16, 17, 13), 2), c(1, 2), c(1, 2, 3))
t <- table(d$x, d$y)
r <- chisq.test(t, correct = FALSE)
p17("2x3 chisq.test(t, correct = FALSE) statistic parameter p.value", c(r$statistic, r$parameter, r$p.value))
tr <- prop.trend.test(c(4, 9, 17), c(20, 25, 30))
p17("2x3 prop.trend.test(c(4, 9, 17), c(20, 25, 30)) statistic p.value", c(tr$statistic, tr$p.value))
p17("2x3 sqrt(X2 / (X2 + n))", sqrt(r$statistic / (r$statistic + sum(t))))

# 3 x 4: Treatment A, B, C (rows) by Response 1..4 (columns)
counts <- matrix(c(12, 7, 4, 5, 14, 9, 8, 6, 15, 9, 3, 11), 3)
d <- cases(counts, c("A", "B", "C"), c(1, 2, 3, 4))
t <- table(d$x, d$y); n <- sum(t)
r <- chisq.test(t, correct = FALSE)
p17("3x4 chisq.test(t, correct = FALSE) statistic parameter p.value", c(r$statistic, r$parameter, r$p.value))
p17("3x4 sqrt(X2 / (X2 + n))", sqrt(r$statistic / (r$statistic + n)))
p17("3x4 prop.table(t, 1) by column", prop.table(t, 1))
p17("3x4 prop.table(t, 2) by column", prop.table(t, 2))
p17("3x4 prop.table(t) by column", prop.table(t))
p17("3x4 addmargins(t) by column", addmargins(t))
