# The peer of procedures_youden_plot_bench.cpp: R on the same 10^6 points,
# x = ((1:n) * 7919) %% 1000003 / 7 (SpreadValues),
# y = x + ((1:n) * 104729) %% 1009 / 10. The computation: for each variable
# a sort, the quartiles (quantile type 5), the fences at 3 interquartile
# ranges, the median, mean and sd of the kept values; then sigma = 0.886
# times the mean absolute deviation of x - y over the points inside the
# fences; the paint: the points, three circles and the lines into a
# 1200 x 900 png(). Run by hand: Rscript bench/procedures_youden_plot_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7
y <- x + ((1:n) * 104729) %% 1009 / 10
summary1 <- function(v) {
  s <- sort(v)
  q <- quantile(s, c(.25, .75), type = 5, names = FALSE)
  lo <- q[1] - 3 * (q[2] - q[1]); hi <- q[2] + 3 * (q[2] - q[1])
  k <- s[s >= lo & s <= hi]
  list(lo = lo, hi = hi, median = quantile(k, .5, type = 5, names = FALSE), mean = mean(k), sd = sd(k))
}
compute <- function() {
  sx <- summary1(x); sy <- summary1(y)
  inside <- x >= sx$lo & x <= sx$hi & y >= sy$lo & y <= sy$hi
  d <- (x - y)[inside]
  list(sx, sy, 0.886 * mean(abs(d - mean(d))))
}
out <- compute()
paint <- function() {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  plot(x, y, asp = 1)
  s <- out[[3]]; cx <- out[[1]]$median; cy <- out[[2]]$median
  for (k in c(2.146, 2.448, 3.035)) symbols(cx, cy, circles = k * s, inches = FALSE, add = TRUE)
  abline(v = cx); abline(h = cy); abline(cy - cx, 1)
  dev.off()
  unlink(f)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
t2 <- system.time(for (k in seq_len(repeats)) paint())[["elapsed"]]
cat(sprintf("youden plot compute  %8.1f ms\n", 1000 * t1 / repeats))
cat(sprintf("youden plot paint    %8.1f ms\n", 1000 * t2 / repeats))
