# The peer of procedures_data_comparison_bench.cpp: R on the same two
# samples of 5 x 10^5 values, the first and second half of
# x = ((1:n) * 7919) %% 1000003 / 7 with n = 10^6 (SpreadValues). The
# computation: per sample sort, quantile(type = 5) of the quartiles, the
# fences, the notch, mean, sd and mean -/+ qt(0.975, n - 1) * sd / sqrt(n);
# the paint: boxplot(notch = TRUE) with stripchart() of every point into a
# 1200 x 900 png(). Run by hand:
# Rscript bench/procedures_data_comparison_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7
a <- x[1:(n / 2)]; b <- x[(n / 2 + 1):n]
one <- function(v) {
  s <- sort(v); m <- length(s)
  q <- quantile(s, c(.25, .5, .75), type = 5, names = FALSE); iqr <- q[3] - q[1]
  inside <- s[s >= q[1] - 1.5 * iqr & s <= q[3] + 1.5 * iqr]
  notch <- q[2] + c(-1, 1) * 1.7 * 1.25 * iqr / (1.35 * sqrt(m))
  mu <- mean(s); se <- sd(s) / sqrt(m)
  list(q, range(inside), notch, mu + c(-1, 1) * qt(0.975, m - 1) * se)
}
compute <- function() list(one(a), one(b))
paint <- function() {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  boxplot(list(a, b), notch = TRUE)
  stripchart(list(a, b), vertical = TRUE, add = TRUE, pch = 20)
  dev.off()
  unlink(f)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
t2 <- system.time(for (k in seq_len(repeats)) paint())[["elapsed"]]
cat(sprintf("data comparison compute  %8.1f ms\n", 1000 * t1 / repeats))
cat(sprintf("data comparison paint    %8.1f ms\n", 1000 * t2 / repeats))
