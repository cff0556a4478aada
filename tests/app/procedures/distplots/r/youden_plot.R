# The numbers of the Youden plot's runs
# (tests/app/procedures/distplots/runs/youden_plot_run_test.cpp): base R,
# run by hand with Rscript; every value printed with %.17g.
# Quartiles and medians are quantile()'s type 5 (rank p n + 0.5,
# interpolated); with exclusion the fences lie 3 interquartile ranges
# beyond the quartiles and the values outside them leave the median, mean
# and SD of their variable and their point leaves sigma. sigma = 0.886 times
# the mean absolute deviation of the differences x - y (Youden, Industrial
# Quality Control, 1959); the coverage factors are sqrt(qchisq(c(.9, .95,
# .99), 2)) to three decimals.
p <- function(label, v) cat(label, paste(sprintf("%.17g", v), collapse = ", "), "\n")
p("factors", sqrt(qchisq(c(0.90, 0.95, 0.99), 2)))
p("factors to three decimals", round(sqrt(qchisq(c(0.90, 0.95, 0.99), 2)), 3))
stats <- function(label, v, exclude) {
  q <- quantile(v, c(.25, .5, .75), type = 5, names = FALSE)
  lo <- if (exclude) q[1] - 3 * (q[3] - q[1]) else min(v)
  hi <- if (exclude) q[3] + 3 * (q[3] - q[1]) else max(v)
  k <- v[v >= lo & v <= hi]
  p(paste(label, "quartiles"), q)
  p(paste(label, "fences"), c(lo, hi))
  p(paste(label, "median, mean, sd of kept"), c(quantile(k, .5, type = 5, names = FALSE), mean(k), sd(k)))
  list(lo = lo, hi = hi, median = quantile(k, .5, type = 5, names = FALSE), mean = mean(k), sd = sd(k))
}
youden <- function(label, x, y, exclude) {
  cat("--", label, "\n")
  sx <- stats("x", x, exclude); sy <- stats("y", y, exclude)
  inside <- x >= sx$lo & x <= sx$hi & y >= sy$lo & y <= sy$hi
  d <- (x - y)[inside]
  p("sigma", 0.886 * mean(abs(d - mean(d))))
  zs <- ((x - sx$mean) / sx$sd - (y - sy$mean) / sy$sd)[inside]
  p("standardised sigma", 0.886 * mean(abs(zs - mean(zs))))
}
x <- c(10.2, 11.5, 9.8, 12.1, 10.9, 11.7, 10.4, 9.5, 11.0, 10.6)
y <- c(20.5, 22.9, 19.1, 24.6, 21.4, 23.8, 20.2, 18.7, 22.3, 21.0)
youden("ten", x, y, FALSE)
# One outlier in y (case 10), kept and excluded.
yo <- y; yo[10] <- 60
youden("ten with an outlier, kept", x, yo, FALSE)
youden("ten with an outlier, excluded", x, yo, TRUE)
# The axis data ranges of "ten", widened about the medians by the figures:
# 2 SD rectangles, and 95 % circles (2.448 sigma) in the data's units and on
# standardised values (2.448 sigma SD on each axis).
widen <- function(label, lo, hi, centre, half) p(label, c(min(lo, centre - half), max(hi, centre + half)))
sx <- 0.83539744366911284; sy <- 1.9443650777453179; s1 <- 0.8115760000000003; s2 <- 0.10363364919292462
widen("2 SD x", min(x), max(x), 10.75, 2 * sx)
widen("2 SD y", min(y), max(y), 21.2, 2 * sy)
widen("95% x", min(x), max(x), 10.75, 2.448 * s1)
widen("95% y", min(y), max(y), 21.2, 2.448 * s1)
widen("95% standardised x", min(x), max(x), 10.75, 2.448 * s2 * sx)
widen("95% standardised y", min(y), max(y), 21.2, 2.448 * s2 * sy)
