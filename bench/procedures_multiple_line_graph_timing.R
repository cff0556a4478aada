# The peer of procedures_multiple_line_graph_bench.cpp. The multiple line
# graph: 24 series over n = 10^6 cases, series s at case i = s + sin(i /
# 5000 + s) + ((i * 7919) %% 1000) / 2000, drawn with matplot as lines and
# a lowess curve per series (f = 0.8, iter = 3, delta 1% of the range of
# the positions) into a 1200 x 900 png(). The function plot: six formulas
# over -3..3, each curve(f, n = 40000) into a 4000 x 900 png().
# Run by hand: Rscript bench/procedures_multiple_line_graph_timing.R
n <- 1e6
i <- 1:n
m <- sapply(1:24, function(s) s + sin(i / 5000 + s) + ((i * 7919) %% 1000) / 2000)
lineGraph <- function() {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  matplot(i, m, type = "l", lty = 1, col = 1:24)
  for (s in 1:24) lines(lowess(i, m[, s], f = 0.8, iter = 3, delta = 0.01 * diff(range(i))), col = s)
  dev.off()
  unlink(f)
}
functionPlot <- function() {
  f <- tempfile(fileext = ".png")
  png(f, width = 4000, height = 900)
  fs <- list(function(x) sin(x), function(x) cos(x) * 2, function(x) exp(-x^2 / 2), function(x) x^3 / 10,
             function(x) 1 / x, function(x) suppressWarnings(sqrt(x)))
  curve(fs[[1]](x), -3, 3, n = 40000, ylim = c(-3, 3))
  for (k in 2:6) curve(fs[[k]](x), -3, 3, n = 40000, add = TRUE, col = k)
  dev.off()
  unlink(f)
}
t1 <- system.time(lineGraph())[["elapsed"]]
repeats <- 3
t2 <- system.time(for (k in seq_len(repeats)) functionPlot())[["elapsed"]]
cat(sprintf("multiple line graph paint %8.1f ms\n", 1000 * t1))
cat(sprintf("function plot paint       %8.1f ms\n", 1000 * t2 / repeats))
