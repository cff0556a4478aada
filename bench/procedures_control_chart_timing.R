# The peer of procedures_control_chart_bench.cpp: R on the same 10^6
# values, x = 100 + 10 * sin((1:n) / 7) + ((1:n) %% 13) / 4, every rule on
# with n = 32 and a baseline of the first 20 cases: mean, sd, the levels,
# and the rules written vectorised (the 1:2S gate, then 1:3S, 2:2S, 4:1S
# and n:X in that order; stats::filter counts the runs). Run by hand:
# Rscript bench/procedures_control_chart_timing.R
n <- 1e6
x <- 100 + 10 * sin((1:n) / 7) + ((1:n) %% 13) / 4
N <- 20
k <- 32
rules <- function(x) {
  m <- mean(x); s <- sd(x)
  c0 <- mean(x[1:N]); s0 <- sd(x[1:N])
  up <- c0 + (1:3) * s0; lo <- c0 - (1:3) * s0
  above <- x > c0
  run <- function(b, w) { r <- stats::filter(as.numeric(b), rep(1, w), sides = 1); !is.na(r) & r == w }
  r13 <- x < lo[3] | x > up[3]
  r22 <- (above & run(x >= up[2], 2)) | (!above & run(x <= lo[2], 2))
  r41 <- (above & run(x >= up[1], 4)) | (!above & run(x <= lo[1], 4))
  rnx <- (above & run(x > c0, k)) | (!above & run(x < c0, k))
  gate <- x >= lo[2] & x <= up[2]
  flag <- !gate & (r13 | r22 | r41 | rnx)
  flag[1:N] <- FALSE
  list(m, s, sum(flag))
}
repeats <- 3
t1 <- system.time(for (i in seq_len(repeats)) out <- rules(x))[["elapsed"]]
cat(sprintf("control chart rules 10^6 %8.1f ms (flagged %d)\n", 1000 * t1 / repeats, out[[3]]))
