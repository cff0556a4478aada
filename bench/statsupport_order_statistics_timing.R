# The peers of statsupport_order_statistics_bench.cpp on the same values:
# quantile(type = 5) of 10^6 values (which sorts them) and nls of the
# four-parameter logistic on 10^4 points.
# Run by hand: Rscript bench/statsupport_order_statistics_timing.R
x <- ((1:1e6) * 7919) %% 1000003 / 1000003
repeats <- 10
elapsed <- system.time(for (r in seq_len(repeats))
  q <- quantile(x, c(.025, .25, .5, .75, .975), type = 5))[["elapsed"]]
cat(sprintf("quantile, five percentiles of 10^6 %8.1f ms\n", 1000 * elapsed / repeats))

i <- 1:1e4
t <- i / 1000
f <- function(A, B, xmid, scal, t) A + (B - A) / (1 + exp((xmid - log(t)) / scal))
y <- f(0.05, 2.2, 1.1, 0.9, t) + 0.01 * ((i * 37) %% 11 - 5)
elapsed <- system.time(for (r in seq_len(repeats))
  fit <- nls(y ~ f(A, B, xmid, scal, t), start = c(A = 0, B = 2, xmid = 1, scal = 1)))[["elapsed"]]
cat(sprintf("nls, logistic of 10^4 points        %8.1f ms\n", 1000 * elapsed / repeats))
