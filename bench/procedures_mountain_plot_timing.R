# The peer of procedures_mountain_plot_bench.cpp: R on the same two
# comparisons of 10^6 pairs, r = ((1:n) * 7919) %% 1000003 / 7 (SpreadValues),
# a = r + ((1:n) * 104729) %% 1009 / 100 - 5, b = r * 1.01 - 3. The
# computation: for each comparison the differences, sort, the nine
# percentiles (quantile type 5), min and max, and the folded percentiles;
# the paint: both curves with a point at every difference into a 1200 x 900
# png(). Run by hand: Rscript bench/procedures_mountain_plot_timing.R
n <- 1e6
r <- ((1:n) * 7919) %% 1000003 / 7
a <- r + ((1:n) * 104729) %% 1009 / 100 - 5
b <- r * 1.01 - 3
probs <- c(2.5, 5, 10, 25, 50, 75, 90, 95, 97.5) / 100
one <- function(comp) {
  d <- sort(r - comp)
  p <- 100 * (seq_along(d) - 0.5) / n
  list(d = d, f = pmin(p, 100 - p), q = quantile(d, probs, type = 5, names = FALSE), min(d), max(d))
}
compute <- function() list(one(a), one(b))
out <- compute()
paint <- function() {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  plot(out[[1]]$d, out[[1]]$f, type = "o", pch = 1, xlim = range(out[[1]]$d, out[[2]]$d))
  lines(out[[2]]$d, out[[2]]$f, type = "o", pch = 2)
  dev.off()
  unlink(f)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
t2 <- system.time(for (k in seq_len(repeats)) paint())[["elapsed"]]
cat(sprintf("mountain plot compute  %8.1f ms\n", 1000 * t1 / repeats))
cat(sprintf("mountain plot paint    %8.1f ms\n", 1000 * t2 / repeats))
