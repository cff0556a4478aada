# The R peer of correlation_kernels_bench.cpp: cor.test with each method on
# the same data (run by hand: Rscript correlation_kernels_timing.R).
fill <- function(n) {
  i <- 1:n
  x <- round(1000 * sin(0.37 * i)) / 1000
  y <- round(1000 * (x + 0.5 * cos(1.3 * i))) / 1000
  list(x = x, y = y)
}
d <- fill(1e6)
cat("pearson 1e6", system.time(cor.test(d$x, d$y))[["elapsed"]], "s\n")
cat("spearman 1e6", system.time(suppressWarnings(cor.test(d$x, d$y, method = "spearman", exact = FALSE)))[["elapsed"]], "s\n")
for (n in c(1e4, 1e5)) {
  d <- fill(n)
  cat("kendall", n, system.time(suppressWarnings(cor.test(d$x, d$y, method = "kendall", exact = FALSE)))[["elapsed"]], "s\n")
}
