# The peer of procedures_frequency_line_bench.cpp: R counting the same
# 10^6 cases of a 200 x 100 table, x = ((1:n) * 7919) %% 1000003 %% 200 + 1
# and y = ((1:n) * 104729) %% 1000003 %% 100 + 1, and testing it:
# table(x, y), chisq.test(t, correct = FALSE), and the three tables of
# percentages the report shows. Run by hand:
# Rscript bench/procedures_frequency_line_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 %% 200 + 1
y <- ((1:n) * 104729) %% 1000003 %% 100 + 1
line <- function(x, y) {
  t <- table(x, y)
  list(chisq.test(t, correct = FALSE), prop.table(t, 1), prop.table(t, 2), prop.table(t), addmargins(t))
}
repeats <- 5
elapsed <- system.time(for (k in seq_len(repeats)) out <- line(x, y))[["elapsed"]]
cat(sprintf("chi-squared test line %8.1f ms\n", 1000 * elapsed / repeats))
