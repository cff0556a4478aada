# R's time for the scatter graphs_frames_bench draws: a million points with
# axes, grid, titles and a legend, on a 1,200 x 900 png() device and an
# svg() device of the same size (12.5 x 9.4 inches at 96 per inch).
# Rscript bench/graphs_frames_timing.R
n <- 1000000
state <- 12345
x <- numeric(n); y <- numeric(n)
# The bench's linear congruential generator, step for step.
lcg <- function(k) {
  out <- numeric(k)
  for (i in seq_len(k)) { state <<- (state * 1664525 + 1013904223) %% 4294967296; out[i] <- state / 4294967296 }
  out
}
u <- lcg(4 * n)
x <- 10 * u[seq(1, 4 * n, 4)]
y <- x + 2 * (u[seq(2, 4 * n, 4)] + u[seq(3, 4 * n, 4)] + u[seq(4, 4 * n, 4)] - 1.5)
scatter <- function() {
  plot(x, y, main = "A million points", xlab = "x", ylab = "y", xlim = c(0, 10), ylim = c(-4, 14))
  grid()
  legend("topleft", legend = "Observations", pch = 1)
}
file <- tempfile(fileext = ".png")
print(system.time({ png(file, width = 1200, height = 900); scatter(); dev.off() }))
file <- tempfile(fileext = ".svg")
print(system.time({ svg(file, width = 1200 / 96, height = 900 / 96); scatter(); dev.off() }))
