# The peer of procedures_polar_plot_bench.cpp: R on the same 10^6 cases:
# r = ((1:n) * 7919) %% 1000003 / 7, t = (1:n) %% 360 degrees. The points
# sorted by radius and plotted with a line through them into a 1200 x 900
# png(). Run by hand: Rscript bench/procedures_polar_plot_timing.R
n <- 1e6
r <- ((1:n) * 7919) %% 1000003 / 7
t <- (1:n) %% 360
run <- function() {
  o <- order(r); rs <- r[o]; th <- t[o] * pi / 180
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  plot(rs * cos(th), rs * sin(th), type = "b", asp = 1)
  dev.off()
  unlink(f)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) run())[["elapsed"]]
cat(sprintf("polar plot compute and paint %8.1f ms\n", 1000 * t1 / repeats))
