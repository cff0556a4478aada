# The peer of procedures_roc_curve_graph_bench.cpp on the same values:
# x = ((1:(2 n)) * 7919) %% 1000003 / 7 (SpreadValues), the first n the
# positives shifted by 0.05, the next n the negatives; n = 5 x 10^5 (a
# curve of 10^6 + 1 points) and n = 5,000 (10^4 + 1 points, drawn with a
# point at every threshold as the markers are). plot() of pROC's roc into
# a 1200 x 900 png(), timed with the roc() call and without it.
# Run by hand: Rscript bench/procedures_roc_curve_graph_timing.R
suppressMessages(library(pROC))
values <- function(n) {
  x <- ((1:(2 * n)) * 7919) %% 1000003 / 7
  list(pos = x[1:n] + 0.05, neg = x[(n + 1):(2 * n)])
}
paint <- function(r, points) {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  if (points) plot(r, type = "o", pch = 20) else plot(r)
  dev.off()
  unlink(f)
}
repeats <- 3
for (case in list(list(n = 5e5, points = FALSE), list(n = 5000, points = TRUE))) {
  v <- values(case$n)
  t1 <- system.time(for (k in seq_len(repeats))
    paint(roc(controls = v$neg, cases = v$pos, direction = "<", quiet = TRUE), case$points))[["elapsed"]]
  r <- roc(controls = v$neg, cases = v$pos, direction = "<", quiet = TRUE)
  t2 <- system.time(for (k in seq_len(repeats)) paint(r, case$points))[["elapsed"]]
  cat(sprintf("n = %d + %d: roc + plot %8.1f ms, plot alone %8.1f ms\n", case$n, case$n,
              1000 * t1 / repeats, 1000 * t2 / repeats))
}
