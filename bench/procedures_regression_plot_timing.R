# The peer of procedures_regression_plot_bench.cpp: R on the same 10^6
# pairs, x = ((1:n) * 7919) %% 1000003 / 7, y = 2 + x / 1000 + sin(1:n).
# Compute: the cases ordered, lm(y ~ x), its summary, residuals, and
# predict(interval = "confidence" and "prediction") at the ends of the x
# range. Paint: plot() of the points, the line and both bands sampled at 100
# x values, into a 1,200 x 900 png(). Run by hand:
# Rscript bench/procedures_regression_plot_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7
y <- 2 + x / 1000 + sin(1:n)
compute <- function() {
  o <- order(x, y); xs <- x[o]; ys <- y[o]
  f <- lm(ys ~ xs)
  ends <- data.frame(xs = range(xs))
  list(xs, ys, f, summary(f), residuals(f), predict(f, ends, interval = "confidence"),
       predict(f, ends, interval = "prediction"))
}
paint <- function(r) {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  plot(r[[1]], r[[2]])
  abline(r[[3]])
  grid <- data.frame(xs = seq(min(r[[1]]), max(r[[1]]), length.out = 100))
  for (kind in c("confidence", "prediction")) {
    b <- predict(r[[3]], grid, interval = kind)
    lines(grid$xs, b[, 2]); lines(grid$xs, b[, 3])
  }
  dev.off()
  unlink(f)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
t2 <- system.time(for (k in seq_len(repeats)) paint(out))[["elapsed"]]
cat(sprintf("regression plot compute  %8.1f ms\n", 1000 * t1 / repeats))
cat(sprintf("regression plot paint    %8.1f ms\n", 1000 * t2 / repeats))
