# The figures of the clustered multiple comparison graph's fixture, per
# cell (group = f1, cluster = f2): Rscript clustered_comparison_graph.R
# f1 mixes numbers and texts ("b", "B" and " b " are one category); f2
# carries value labels 3 = "high", 1 = "low" (in that label order), so the
# display order is groups 2, 10, b and clusters high, low, 2. The cell
# (b, 3) is empty, (2, 3) holds one value and (10, 1) equal values.
y  <- c(5, 5, 5, 2.5, 7, -1, 12, 4, 3.25, 6,
        1, 2, 8, 3, 9.5, 4, 0.5, 6, 2, 11,
        7, 1.5, 3, 4.75, 20, 2, 6.5, 8, 1, 10)
f1 <- c(rep("10", 10), "b", "B", " b ", "b", "b", "B", "b", " b ", "b", "B", rep("2", 10))
f2 <- c(1, 1, 1, 2, 2, 2, 3, 3, 3, 2,
        2, 1, 2, 1, 2, 1, 2, 1, 2, 1,
        3, 2, 2, 2, 2, 1, 1, 1, 1, 2)
fig <- function(x) {
  n <- length(x); q <- quantile(x, c(.25, .5, .75), type = 5, names = FALSE)
  iqr <- q[3] - q[1]; s <- sd(x); if (n == 1) s <- 0
  lw <- min(x[x >= q[1] - 1.5 * iqr]); uw <- max(x[x <= q[3] + 1.5 * iqr])
  t <- if (n > 1) qt(0.975, n - 1) else 0
  c(n = n, mean = mean(x), sd = s, se = s / sqrt(n), q1 = q[1], median = q[2], q3 = q[3],
    lw = lw, uw = uw, cil = mean(x) - t * s / sqrt(n), cih = mean(x) + t * s / sqrt(n))
}
g <- trimws(toupper(f1))
options(digits = 17)
cells <- tapply(y, list(g, f2), fig)
for (a in c("2", "10", "B")) for (b in c("3", "1", "2")) {
  v <- cells[[a, b]]; cat(a, b, if (is.null(v)) "empty" else format(v, digits = 17), "\n")
}
# with the log flag: the same cells of log10(y + 2) (every value above 0)
lcells <- tapply(log10(y + 2), list(g, f2), fig)
for (a in c("2", "10", "B")) for (b in c("3", "1", "2")) {
  v <- lcells[[a, b]]; cat("log", a, b, if (is.null(v)) "empty" else format(v[c("mean", "median")], digits = 17), "\n")
}
# the display range: every limit present (whiskers, CI) and the data
print(range(y))
