# The peer of procedures_forest_plot_bench.cpp: R on the same 10^4 rows:
# estimate exp(sin(i)), limits estimate / 1.5 and * 1.5, labels "Case i".
# One row per case on a log axis with its interval line, marker, label and
# the no-effect line, into a 1200 x 900 png(). Run by hand:
# Rscript bench/procedures_forest_plot_timing.R
n <- 1e4
i <- 1:n
est <- exp(sin(i)); low <- est / 1.5; high <- est * 1.5
lab <- paste("Case", i)
run <- function() {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  y <- n:1
  plot(est, y, log = "x", xlim = range(low, high), pch = 15, yaxt = "n", ylab = "")
  segments(low, y, high, y)
  axis(2, at = y, labels = lab, las = 1, tick = FALSE)
  abline(v = 1, lty = 3)
  dev.off()
  unlink(f)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) run())[["elapsed"]]
cat(sprintf("forest plot read and paint %8.1f ms\n", 1000 * t1 / repeats))
