# The peer of procedures_roc_curve_analysis_bench.cpp on the same values:
# positives floor(((1:n) * 7919) %% 1000003 / 1000003 * 1e5) / 1e5 + 0.2,
# negatives the same grid with 104729 and no shift. pROC's roc with its
# DeLong variance on 10^6 + 10^6 values, and its stratified bootstrap of
# the area, 1,000 replications of 10^4 + 10^4 values.
# Run by hand: Rscript bench/procedures_roc_curve_analysis_timing.R
suppressMessages(library(pROC))
grid <- function(n, k, shift) floor(((1:n) * k) %% 1000003 / 1000003 * 1e5) / 1e5 + shift
pos <- grid(1e6, 7919, 0.2); neg <- grid(1e6, 104729, 0)
repeats <- 3
elapsed <- system.time(for (k in seq_len(repeats)) {
  r <- roc(controls = neg, cases = pos, direction = "<", quiet = TRUE)
  se <- sqrt(var(r, method = "delong"))
})[["elapsed"]]
cat(sprintf("pROC roc + DeLong, 10^6 + 10^6       %8.1f ms (area %.6f, se %.6g)\n", 1000 * elapsed / repeats,
            auc(r), se))
pos <- grid(1e4, 7919, 0.2); neg <- grid(1e4, 104729, 0)
elapsed <- system.time(for (k in seq_len(repeats)) {
  r <- roc(controls = neg, cases = pos, direction = "<", quiet = TRUE)
  ci <- ci.auc(r, method = "bootstrap", boot.n = 1000, boot.stratified = TRUE, progress = "none")
})[["elapsed"]]
cat(sprintf("pROC ci.auc bootstrap 1000, 10^4 + 10^4 %8.1f ms\n", 1000 * elapsed / repeats))
