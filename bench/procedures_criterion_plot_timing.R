# The peer of procedures_criterion_plot_bench.cpp on the same values:
# x = ((1:(2 n)) * 7919) %% 1000003 %% 100000 / 10, n = 5 x 10^5, the first n
# the negatives and the next n the positives shifted by 2,500. Every
# point's sensitivity and specificity, pROC::coords(roc(...), "all"), then
# the expected cost (costs 1, 1, 0, 0) at 10, 20, 30, 40 and 50 % with
# each minimum. Run by hand: Rscript bench/procedures_criterion_plot_timing.R
suppressMessages(library(pROC))
n <- 5e5
x <- ((1:(2 * n)) * 7919) %% 1000003 %% 100000 / 10
neg <- x[1:n]
pos <- x[(n + 1):(2 * n)] + 2500
work <- function() {
  co <- coords(roc(controls = neg, cases = pos, direction = "<", quiet = TRUE), "all",
               ret = c("threshold", "sensitivity", "specificity"), transpose = FALSE)
  for (p in c(0.1, 0.2, 0.3, 0.4, 0.5)) {
    cost <- (1 - co$specificity) * (1 - p) + (1 - co$sensitivity) * p
    k <- which.min(cost)
  }
  nrow(co)
}
t <- system.time(m <- work())[["elapsed"]]
cat(sprintf("coords all and five cost curves over %d points: %8.1f ms\n", m, 1000 * t))
