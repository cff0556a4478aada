# The peer of procedures_bland_altman_bench.cpp: R on the same 10^6 pairs,
# A = ((1:n) * 7919) %% 1000003 / 7 (SpreadValues) and
# B = 0.98 A + ((1:n) * 104729) %% 1001 / 100 - 5. The computation written
# out: the differences against the rank of the mean, their mean and SD,
# the limits with their intervals, the bias's t interval and P, the
# regression of the differences on the ranks with its standard errors and
# the repeatability. The paint: the points, the level lines, the
# regression line and its confidence curves into a 1200 x 900 png().
# Run by hand: Rscript bench/procedures_bland_altman_timing.R
n <- 1e6
A <- ((1:n) * 7919) %% 1000003 / 7
B <- 0.98 * A + ((1:n) * 104729) %% 1001 / 100 - 5
compute <- function() {
  d <- A - B
  x <- rank((A + B) / 2, ties.method = "average")
  m <- mean(d); s <- sd(d)
  h <- qt(0.975, n - 1) * s * sqrt(3.8416 / (2 * (n - 1)) + 1 / n)
  lim <- c(m - 1.96 * s, m + 1.96 * s, m - 1.96 * s - h, m - 1.96 * s + h, m + 1.96 * s - h, m + 1.96 * s + h)
  se <- s / sqrt(n)
  p <- 2 * pt(-abs(m / se), n - 1)
  fit <- summary(lm(d ~ x))$coefficients
  cr <- 1.96 * sqrt(sum(d^2) / n)
  list(x, d, lim, p, fit, cr)
}
paint <- function(r) {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  plot(r[[1]], r[[2]])
  abline(h = c(0, mean(r[[2]]), r[[3]][1:2]))
  fit <- r[[5]]
  abline(fit[1, 1], fit[2, 1])
  xs <- seq(1, n, length.out = 80)
  band <- qt(0.975, n - 2) * sqrt(fit[2, 2]^2 * (xs - mean(r[[1]]))^2 + fit[1, 2]^2 / n)
  lines(xs, fit[1, 1] + fit[2, 1] * xs + band)
  lines(xs, fit[1, 1] + fit[2, 1] * xs - band)
  dev.off()
  unlink(f)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
t2 <- system.time(for (k in seq_len(repeats)) paint(out))[["elapsed"]]
cat(sprintf("Bland-Altman compute  %8.1f ms\n", 1000 * t1 / repeats))
cat(sprintf("Bland-Altman paint    %8.1f ms\n", 1000 * t2 / repeats))
