# The peer of procedures_scatter_diagram_bench.cpp: R on the same 10^6
# rows in 24 subgroups: x = ((1:n) * 7919) %% 1000003 / 7, y = x / 1000 +
# sin(1:n), g = 1 + (0:(n - 1)) %% 24. The computation: order by x, and
# by() over the subgroups (and all points) of n, means, sds and cor.test;
# the paint: plot() with the markers of each subgroup and a lowess line per
# subgroup (f = 0.8, iter = 3, delta 1% of the range) into a 1200 x 900
# png(). Run by hand: Rscript bench/procedures_scatter_diagram_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7
y <- x / 1000 + sin(1:n)
g <- 1 + (0:(n - 1)) %% 24
compute <- function() {
  o <- order(x); xs <- x[o]; ys <- y[o]; gs <- g[o]
  s <- function(a, b) list(length(a), mean(a), mean(b), sd(a), sd(b), cor.test(a, b)[c("estimate", "p.value", "conf.int")])
  list(s(xs, ys), by(data.frame(xs, ys), gs, function(d) s(d$xs, d$ys)))
}
paint <- function() {
  o <- order(x); xs <- x[o]; ys <- y[o]; gs <- g[o]
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  plot(xs, ys, pch = gs %% 25, col = gs)
  for (k in 1:24) {
    i <- gs == k
    lines(lowess(xs[i], ys[i], f = 0.8, iter = 3, delta = 0.01 * diff(range(xs[i]))), col = k)
  }
  dev.off()
  unlink(f)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
t2 <- system.time(for (k in seq_len(repeats)) paint())[["elapsed"]]
cat(sprintf("scatter diagram compute %8.1f ms\n", 1000 * t1 / repeats))
cat(sprintf("scatter diagram paint   %8.1f ms\n", 1000 * t2 / repeats))
