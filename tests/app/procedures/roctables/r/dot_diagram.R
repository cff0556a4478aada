# The expected numbers of the interactive dot diagram's tests
# (dot_diagram_test.cpp, runs/dot_diagram_run_test.cpp), from R 4.2 with
# pROC 1.18. The optimal criterion the diagram starts at is the largest
# observed value below pROC's Youden threshold, with ">" when the
# positives lie higher and "<=" when they lie lower.
suppressMessages(library(pROC))

# The small fixture: threshold 2.5, sensitivity 1, specificity 0.5 ->
# criterion >2.
neg <- c(1, 2, 5, 7); pos <- c(3, 5, 6, 8)
r <- roc(controls = neg, cases = pos, quiet = TRUE)
print(r$direction)  # "<": positives higher
print(coords(r, "best", best.method = "youden", transpose = FALSE))

# The group fixture: threshold 14.55 (sensitivity 0.875, specificity 0.8)
# -> criterion >14.3; with the groups exchanged the direction turns: <=14.3.
neg2 <- c(12.1, 14.3, 9.8, 11.0, 15.2, 13.7, 10.4, 16.8, 12.9, 11.7)
pos2 <- c(15.9, 18.2, 13.1, 20.4, 17.3, 14.8, 19.6, 16.1)
print(coords(roc(controls = neg2, cases = pos2, quiet = TRUE), "best", best.method = "youden", transpose = FALSE))
print(coords(roc(controls = pos2, cases = neg2, quiet = TRUE), "best", best.method = "youden", transpose = FALSE))

# Counts at cut-offs below, at and between the data values: under ">"
# sum(pos > c) called positive and sum(neg <= c) called negative; under
# "<=" (the groups exchanged) sum(pos <= c) and sum(neg > c).
for (c in c(9, 12.9, 13.5, 14.3, 20.4))
  cat(c, sum(pos2 > c), sum(neg2 <= c),
      sprintf("%.1f %.1f", 100 * sum(pos2 > c) / 8, 100 * sum(neg2 <= c) / 10), "\n")
for (c in c(9, 12.9, 13.5, 14.3, 20.4))
  cat(c, sum(neg2 <= c), sum(pos2 > c),
      sprintf("%.1f %.1f", 100 * sum(neg2 <= c) / 10, 100 * sum(pos2 > c) / 8), "\n")

# The log fixture: on log10 of the values the threshold is 1.4225490200071285
# (the midpoint of log10(20) and log10(35)) -> criterion log10(20) =
# 1.3010299956639813, shown as its antilog 20.
neg4 <- c(3, 8, 20, 45, 12, 6); pos4 <- c(150, 35, 400, 90, 18, 260)
print(coords(roc(controls = log10(neg4), cases = log10(pos4), quiet = TRUE), "best",
             best.method = "youden", transpose = FALSE), digits = 17)
print(log10(20), digits = 17)
