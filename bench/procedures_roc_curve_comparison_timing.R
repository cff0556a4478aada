# The peer of procedures_roc_curve_comparison_bench.cpp on the same values:
# C = (1:n) %% 2, X_v = floor(((1:n) * k_v) %% 1000003 / 1000003 * 1e4) /
# 1e4 + 0.1 v C for n = 10^6. pROC's roc for each of the six variables
# with roc.test (DeLong, paired) for the 15 pairs; then the six roc curves
# with cor(method = "spearman") within both groups for the 15 pairs.
# Run by hand: Rscript bench/procedures_roc_curve_comparison_timing.R
suppressMessages(library(pROC))
n <- 1e6
k <- c(7919, 104729, 15485863, 32452843, 49979687, 67867967)
C <- (1:n) %% 2
X <- lapply(1:6, function(v) floor(((1:n) * k[v]) %% 1000003 / 1000003 * 1e4) / 1e4 + 0.1 * v * C)
pos <- C == 1; neg <- C == 0
pairs <- combn(6, 2)
elapsed <- system.time({
  r <- lapply(X, function(x) roc(controls = x[neg], cases = x[pos], direction = "<", quiet = TRUE))
  se <- sapply(r, function(x) sqrt(var(x, method = "delong")))
  p <- apply(pairs, 2, function(ij) roc.test(r[[ij[1]]], r[[ij[2]]], method = "delong", paired = TRUE)$p.value)
})[["elapsed"]]
cat(sprintf("pROC 6 x roc + 15 x roc.test (DeLong), 10^6 cases %8.1f ms\n", 1000 * elapsed))
elapsed <- system.time({
  r <- lapply(X, function(x) roc(controls = x[neg], cases = x[pos], direction = "<", quiet = TRUE))
  rho <- apply(pairs, 2, function(ij) c(cor(X[[ij[1]]][pos], X[[ij[2]]][pos], method = "spearman"),
                                        cor(X[[ij[1]]][neg], X[[ij[2]]][neg], method = "spearman")))
})[["elapsed"]]
cat(sprintf("pROC 6 x roc + 30 x spearman within groups, 10^6 cases %8.1f ms\n", 1000 * elapsed))
