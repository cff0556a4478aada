# The peer of procedures_box_whisker_bench.cpp: R on the same 10^6 values,
# x = ((1:n) * 7919) %% 1000003 / 7 (SpreadValues). The computation: sort
# and quantile(x, type = 5) at the quartiles; the paint: boxplot() into a
# 1200 x 900 png(), once as it stands (only values beyond the whiskers,
# here none) and once with every value drawn over it, as the plot with all
# points draws them. Run by hand: Rscript bench/procedures_box_whisker_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7
compute <- function() {
  s <- sort(x)
  q <- quantile(s, c(.25, .5, .75), type = 5, names = FALSE)
  iqr <- q[3] - q[1]
  list(q, min(s[s >= q[1] - 1.5 * iqr]), max(s[s <= q[3] + 1.5 * iqr]))
}
paint <- function(all) {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  boxplot(x, horizontal = TRUE)
  if (all) points(x, rep(1, n))
  dev.off()
  unlink(f)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
t2 <- system.time(for (k in seq_len(repeats)) paint(FALSE))[["elapsed"]]
t3 <- system.time(for (k in seq_len(repeats)) paint(TRUE))[["elapsed"]]
cat(sprintf("box plot compute            %8.1f ms\n", 1000 * t1 / repeats))
cat(sprintf("box plot paint              %8.1f ms\n", 1000 * t2 / repeats))
cat(sprintf("box plot paint, all points  %8.1f ms\n", 1000 * t3 / repeats))
