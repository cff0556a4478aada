# The peer of the paint and workbook benchmarks of
# procedures_covariate_reference_bench.cpp. The paint: 10^5 points of the
# bench's sheet (x = 20 + 60 ((i * 7919) mod 1000003) / 1000003, y = 3 +
# 0.05 x + (0.2 + 0.01 x) sin(1.3 i)) with plot(), the mean and the 2.5th
# and 97.5th centile curves of a cubic mean and quadratic SD fit with
# lines() (100 points each, as the paint samples them), and the bands of
# both centiles (5% beside them at 300 grid values) with polygon(), into a
# 1200 x 900 png(). The workbook: a table of 100 covariate values and four
# centiles written by openxlsx::write.xlsx. Run by hand:
# Rscript bench/procedures_covariate_reference_paint_timing.R
suppressPackageStartupMessages(library(openxlsx))
n <- 1e5
i <- 1:n
x <- 20 + 60 * ((i * 7919) %% 1000003) / 1000003
y <- 3 + 0.05 * x + (0.2 + 0.01 * x) * sin(1.3 * i)
m <- lm(y ~ x + I(x^2) + I(x^3))
s <- lm(abs(residuals(m)) * 1.2533141373155 ~ x + I(x^2))
curve_at <- function(at, z) {
  d <- data.frame(x = at)
  predict(m, d) + z * predict(s, d)
}
at <- seq(min(x), max(x), length.out = 100)
grid <- seq(min(x), max(x), length.out = 300)
paint <- function() {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  plot(x, y)
  for (z in c(0, -1.959964, 1.959964)) lines(at, curve_at(at, z))
  for (z in c(-1.959964, 1.959964)) {
    c <- curve_at(grid, z)
    polygon(c(grid, rev(grid)), c(0.95 * c, rev(1.05 * c)), border = "grey")
  }
  dev.off()
  unlink(f)
}
xs <- 0:99
table <- data.frame(X = xs, sapply(c(-1.959964, -1.644854, 1.644854, 1.959964), function(z) curve_at(xs, z)))
workbook <- function() {
  f <- tempfile(fileext = ".xlsx")
  write.xlsx(table, f)
  unlink(f)
}
repeats <- 5
t1 <- system.time(for (k in seq_len(repeats)) paint())[["elapsed"]]
t2 <- system.time(for (k in seq_len(20)) workbook())[["elapsed"]]
cat(sprintf("centile graph paint %8.1f ms\n", 1000 * t1 / repeats))
cat(sprintf("centile workbook    %8.1f ms\n", 1000 * t2 / 20))
