# The peers of statsupport_roc_bench.cpp on the same values: pROC's roc with
# algorithm = 2 (and its DeLong variance) on 10^6 + 10^6 values, boot's
# 2,000 resamples of the mean of 10^4 values, and pROC's stratified
# bootstrap of the area with 1,000 replicates of 1,000 + 1,000 values.
# Run by hand: Rscript bench/statsupport_roc_timing.R
suppressMessages({ library(pROC); library(boot) })
grid <- function(n, k, shift) floor(((1:n) * k) %% 1000003 / 1000003 * 1e5) / 1e5 + shift
a <- sort(grid(1e6, 7919, 0.2)); b <- sort(grid(1e6, 104729, 0))
repeats <- 3
elapsed <- system.time(for (r in seq_len(repeats))
  ra <- roc(controls = b, cases = a, direction = "<", algorithm = 2, quiet = TRUE))[["elapsed"]]
cat(sprintf("pROC roc, algorithm 2, 10^6 + 10^6   %8.1f ms (area %.6f)\n", 1000 * elapsed / repeats, auc(ra)))
elapsed <- system.time(for (r in seq_len(repeats)) v <- var(ra, method = "delong"))[["elapsed"]]
cat(sprintf("pROC var, DeLong, 10^6 + 10^6        %8.1f ms (se %.6g)\n", 1000 * elapsed / repeats, sqrt(v)))
x <- grid(1e4, 7919, 0)
elapsed <- system.time(for (r in seq_len(repeats))
  bt <- boot(x, function(d, i) mean(d[i]), R = 2000))[["elapsed"]]
cat(sprintf("boot, 2000 means of 10^4            %8.1f ms\n", 1000 * elapsed / repeats))
a <- sort(grid(1000, 7919, 0.2)); b <- sort(grid(1000, 104729, 0))
r <- roc(controls = b, cases = a, direction = "<", quiet = TRUE)
elapsed <- system.time(ci <- ci.auc(r, method = "bootstrap", boot.n = 1000, boot.stratified = TRUE,
                                    progress = "none"))[["elapsed"]]
cat(sprintf("pROC ci.auc, 1000 of 1000 + 1000     %8.1f ms\n", 1000 * elapsed))
