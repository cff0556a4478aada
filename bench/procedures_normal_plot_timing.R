# The peer of procedures_normal_plot_bench.cpp: R on the same 10^6 values,
# x = ((1:n) * 7919) %% 1000003 / 7 (SpreadValues). The computation: sort,
# mean, sd and the scores qnorm((1:n) / (n + 1)) (the work of qqnorm's
# scores with the plot's own plotting position); the paint: qqnorm and
# qqline into a 1200 x 900 png(). Run by hand:
# Rscript bench/procedures_normal_plot_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7
compute <- function() {
  s <- sort(x)
  list(mean(s), sd(s), cbind(s, qnorm((1:n) / (n + 1))))
}
paint <- function() {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  qqnorm(x)
  qqline(x)
  dev.off()
  unlink(f)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
t2 <- system.time(for (k in seq_len(repeats)) paint())[["elapsed"]]
cat(sprintf("normal plot compute  %8.1f ms\n", 1000 * t1 / repeats))
cat(sprintf("normal plot paint    %8.1f ms\n", 1000 * t2 / repeats))
