# The peer of procedures_bland_altman_multiple_bench.cpp: R on the same
# 10^6 pairs of 127 subjects, a = ((1:n) * 7919) %% 1000003 / 7
# (SpreadValues), b = a + sin(1:n), s = 1 + (0:(n-1)) %% 127. The
# computation of the true-value-varying method: the differences, the
# subject means and sums of squares by tapply, the variance components, the
# MOVER limits with qchisq; then one plot of the points and lines to png().
# Run by hand: Rscript bench/procedures_bland_altman_multiple_timing.R
n <- 1e6
a <- ((1:n) * 7919) %% 1000003 / 7
b <- a + sin(1:n)
s <- 1 + (0:(n - 1)) %% 127
compute <- function() {
  d <- a - b
  x <- (a + b) / 2
  f <- factor(s)
  m <- nlevels(f)
  nk <- tabulate(f)
  dk <- as.vector(tapply(d, f, mean))
  ss <- sum((d - dk[f])^2)
  dbar <- mean(dk)
  B <- sum((dbar - dk)^2) / (m - 1)
  W <- (1 - sum(1 / nk) / m) * ss / (n - m)
  sd <- sqrt(B + W)
  df <- c(m - 1, n - m); comp <- c(B, W)
  LV <- B + W - sqrt(sum(((1 - df / qchisq(0.025, df, lower.tail = FALSE)) * comp)^2))
  UV <- B + W + sqrt(sum(((df / qchisq(0.975, df, lower.tail = FALSE) - 1) * comp)^2))
  E <- 3.8416 * B / m
  c(dbar - 1.96 * sd - sqrt(3.8416 * (sqrt(UV) - sd)^2 + E),
    dbar + 1.96 * sd + sqrt(3.8416 * (sqrt(UV) - sd)^2 + E), range(x), range(d))
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
cat(sprintf("Bland-Altman multiple compute %8.1f ms\n", 1000 * t1 / repeats))
png(tempfile(fileext = ".png"), width = 1200, height = 900)
t2 <- system.time({
  plot((a + b) / 2, a - b, pch = 20, col = s)
  abline(h = out[1:2], lty = 2)
})[["elapsed"]]
dev.off()
cat(sprintf("Bland-Altman multiple paint   %8.1f ms\n", 1000 * t2))
