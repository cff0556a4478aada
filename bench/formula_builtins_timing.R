# Calls per second of R's functions on the grid of formula_builtins_bench.cpp,
# to read beside its output. Run by hand: Rscript bench/formula_builtins_timing.R
x <- c(-3, -1.5, -0.2, 0.4, 1.1, 2.5, 4)
positive <- c(0.05, 0.5, 1, 2.5, 7, 20)
df <- c(1, 2.5, 5, 10, 30, 100)
df1 <- c(1, 3, 8)
df2 <- c(5, 20, 100)
shape <- c(0.5, 1, 3, 10)
scale <- c(0.5, 2)

rate <- function(name, calls, body, repeats = 2000) {
  elapsed <- system.time(for (r in seq_len(repeats)) body())[["elapsed"]]
  cat(sprintf("%-10s %12.0f calls/s\n", name, calls * repeats / elapsed))
}

rate("pnorm", length(x), function() for (v in x) pnorm(v))
g <- expand.grid(df = df, x = x)
rate("pt", nrow(g), function() for (i in seq_len(nrow(g))) pt(g$x[i], g$df[i]))
g <- expand.grid(df1 = df1, df2 = df2, x = positive)
rate("pf", nrow(g), function() for (i in seq_len(nrow(g))) pf(g$x[i], g$df1[i], g$df2[i]))
g <- expand.grid(a = shape, b = scale, x = positive)
rate("dgamma", nrow(g), function() for (i in seq_len(nrow(g))) dgamma(g$x[i], g$a[i], scale = g$b[i]))
rate("rnorm", 100, function() for (i in 1:100) rnorm(1))
