# Calls per second of the reference functions on the grid of
# mathlib_distributions_bench.cpp. Run by hand: Rscript bench/mathlib_distributions_timing.R
df <- c(1, 2.5, 5, 10, 30, 100)
t <- c(-3, -1, 0.5, 2, 4)
q <- c(0.001, 0.01, 0.05, 0.2, 0.5)
df1 <- c(1, 3, 8)
df2 <- c(5, 20, 100)
chidf <- c(1, 4, 10, 50)
delta <- c(-2, 0.5, 3)

rate <- function(name, calls, body, repeats = 200) {
  elapsed <- system.time(for (r in seq_len(repeats)) body())[["elapsed"]]
  cat(sprintf("%-22s %12.0f calls/s\n", name, calls * repeats / elapsed))
}

g <- expand.grid(df = df, t = t)
rate("pt", nrow(g), function() for (i in seq_len(nrow(g))) pt(g$t[i], g$df[i], lower.tail = FALSE))
g <- expand.grid(df = df, q = q)
rate("qt", nrow(g), function() for (i in seq_len(nrow(g))) qt(g$q[i], g$df[i], lower.tail = FALSE))
g <- expand.grid(df1 = df1, df2 = df2, q = q)
rate("qf", nrow(g), function() for (i in seq_len(nrow(g))) qf(g$q[i], g$df1[i], g$df2[i], lower.tail = FALSE))
g <- expand.grid(df = chidf, q = q)
rate("qchisq", nrow(g), function() for (i in seq_len(nrow(g))) qchisq(g$q[i], g$df[i], lower.tail = FALSE))
g <- expand.grid(df = df, t = t, delta = delta)
rate("pt with ncp", nrow(g), function() for (i in seq_len(nrow(g))) pt(g$t[i], g$df[i], g$delta[i]), repeats = 20)
g <- expand.grid(df = df, q = q, delta = delta)
rate("qt with ncp", nrow(g), function() for (i in seq_len(nrow(g))) suppressWarnings(qt(1 - g$q[i], g$df[i], g$delta[i])), repeats = 5)

# The same grids as one vectorised call each, the grid repeated 2,000 times:
# R's own cost per value without its interpreter's cost per call.
vrate <- function(name, body) {
  n <- 0
  elapsed <- system.time(for (r in 1:5) n <- n + length(body()))[["elapsed"]]
  cat(sprintf("%-22s %12.0f values/s (vectorised)\n", name, n / elapsed))
}
k <- 2000
g <- expand.grid(df = df, t = t)
vrate("pt", function() pt(rep(g$t, k), rep(g$df, k), lower.tail = FALSE))
g <- expand.grid(df = df, q = q)
vrate("qt", function() qt(rep(g$q, k), rep(g$df, k), lower.tail = FALSE))
g <- expand.grid(df1 = df1, df2 = df2, q = q)
vrate("qf", function() qf(rep(g$q, k), rep(g$df1, k), rep(g$df2, k), lower.tail = FALSE))
g <- expand.grid(df = chidf, q = q)
vrate("qchisq", function() qchisq(rep(g$q, k), rep(g$df, k), lower.tail = FALSE))
g <- expand.grid(df = df, t = t, delta = delta)
vrate("pt with ncp", function() pt(rep(g$t, k / 10), rep(g$df, k / 10), rep(g$delta, k / 10)))
g <- expand.grid(df = df, q = q, delta = delta)
vrate("qt with ncp", function() suppressWarnings(qt(1 - rep(g$q, k / 100), rep(g$df, k / 100), rep(g$delta, k / 100))))
vrate("qnorm", function() qnorm(rep(q, k * 10)))
