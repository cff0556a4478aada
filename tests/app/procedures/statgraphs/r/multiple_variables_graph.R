# The multiple variables graph's figures per variable (base R), run by hand:
#   Rscript tests/app/procedures/statgraphs/r/multiple_variables_graph.R
# Percentiles by the family's rank rule r = n p / 100 + 0.5: type 5.
df <- data.frame(
  A = c(3.5, -2, 7.25, NA, 4, 6, 30, 0, 1, 12, 3.5, 2),
  B = c(1, 2, NA, 5, 4.2, 3, 3, 3, 10, 100, 2, 2),
  D = c(2, 4, 6, 8, NA, 1, 1, 1, 9, 3, 5, 7))
fig <- function(x) {
  x <- x[!is.na(x)]
  n <- length(x)
  q <- quantile(x, c(.1, .25, .5, .75, .9), type = 5, names = FALSE)
  se <- sd(x) / sqrt(n)
  t <- qt(.975, n - 1)
  c(n = n, mean = mean(x), sd = sd(x), q1 = q[2], median = q[3], q3 = q[4],
    p10 = q[1], p90 = q[5], ciLow = mean(x) - t * se, ciHigh = mean(x) + t * se)
}
options(digits = 17)
print(sapply(df, fig))
# Complete cases only.
cc <- df[complete.cases(df), ]
print(sapply(cc, fig))
# Case lines, complete cases off: case k of every slot is df[k, ].
print(df[3, ])
# Cumulative points of A and B: (sort(x), 100 * seq_along(x) / length(x)).
for (v in c("A", "B")) {
  x <- df[[v]][!is.na(df[[v]])]
  print(cbind(sort(x), 100 * seq_along(x) / length(x)))
}
# log10 with the log flag (B).
print(sapply(data.frame(B = log10(df$B)), fig))
