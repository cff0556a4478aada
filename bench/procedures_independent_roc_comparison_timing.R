# The peer of procedures_independent_roc_comparison_bench.cpp: R on the same
# 10^6 rows in 24 groups: group (i - 1) %% 24 + 1, class 1 when (i * 31) %% 7
# < 3, value ((1:n) * 7919) %% 1000003 / 7 / 1000 + 20 class + group. The
# work: each group's empirical curve, area and DeLong variance through
# by(d, d$group, function(s) pROC::roc(...)) with var. Run by hand:
# Rscript bench/procedures_independent_roc_comparison_timing.R
suppressMessages(library(pROC))
n <- 1e6
i <- 1:n
d <- data.frame(group = (i - 1) %% 24 + 1, class = as.integer((i * 31) %% 7 < 3))
d$y <- ((i * 7919) %% 1000003) / 7 / 1000 + 20 * d$class + d$group
compute <- function() {
  by(d, d$group, function(s) {
    r <- pROC::roc(controls = s$y[s$class == 0], cases = s$y[s$class == 1], direction = "<", quiet = TRUE)
    c(pROC::auc(r), sqrt(var(r, method = "delong")))
  })
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
cat(sprintf("independent ROC comparison compute %8.1f ms\n", 1000 * t1 / repeats))
