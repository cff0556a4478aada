# The peer of procedures_serial_measurements_graph_bench.cpp: the same 10^5
# curves of 10 points (case (i - 1) %/% 10 + 1, time (i - 1) %% 10, group
# case %% 5 + 1, value ((1:n) * 7919) %% 1000003 / 7 / 1000 + group) drawn
# by matplot() as lines into a 1200 x 900 png(): by group solid lines in
# the group's colour; by case each case its own colour and line type (the
# styles cycle, dashed ones among them, as the graph's series styles do).
# Run by hand: Rscript bench/procedures_serial_measurements_graph_timing.R
n <- 1e6
i <- 1:n
cs <- (i - 1) %/% 10 + 1
g <- cs %% 5 + 1
y <- ((i * 7919) %% 1000003) / 7 / 1000 + g
values <- matrix(y, nrow = 10)
times <- 0:9
groups <- g[seq(1, n, by = 10)]
paint <- function(colours, types) {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  matplot(times, values, type = "l", lty = types, col = colours, xlab = "T", ylab = "Y")
  dev.off()
  unlink(f)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) paint(groups, 1))[["elapsed"]]
t2 <- system.time(for (k in seq_len(repeats)) paint(seq_len(ncol(values)), 1:8))[["elapsed"]]
cat(sprintf("matplot by group %8.1f ms, by case %8.1f ms\n", 1000 * t1 / repeats, 1000 * t2 / repeats))
