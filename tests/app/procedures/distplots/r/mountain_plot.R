# The numbers of the Mountain plot's runs
# (tests/app/procedures/distplots/runs/mountain_plot_run_test.cpp): base R,
# run by hand with Rscript; every value printed with %.17g.
# The folded percentile of the j-th smallest of n differences is
# 100 (j - 0.5) / n, folded at 50; the page's percentiles are quantile()'s
# type 5 (rank p n + 0.5, interpolated), as the plot of Krouwer and Monti
# (Eur. J. Clin. Chem. Clin. Biochem., 1995) lists them.
p <- function(label, v) cat(label, paste(sprintf("%.17g", v), collapse = ", "), "\n")
mountain <- function(label, ref, comp) {
  cat("--", label, "\n")
  d <- sort(ref - comp); n <- length(d)
  pj <- 100 * (seq_along(d) - 0.5) / n
  p("n", n)
  p("d", d)
  p("folded", pmin(pj, 100 - pj))
  p("min, max, median", c(min(d), max(d), median(d)))
  p("quantile", quantile(d, c(2.5, 5, 10, 25, 50, 75, 90, 95, 97.5) / 100, type = 5, names = FALSE))
}
mountain("three", c(1, 2, 5), c(2, 2, 3))
mountain("four", c(10, 11, 12, 13), c(9.5, 11.5, 12, 12))
ref <- c(5.1, 6.3, 7.0, 8.4, 4.9, 6.6, 7.7, 5.8, 9.1, 6.0, 7.3, 8.8)
a <- c(5.3, 6.0, 7.4, 8.1, 5.2, 6.6, 7.2, 6.1, 9.6, 5.7, 7.5, 8.0)
b <- c(4.6, 6.9, 6.1, 8.9, 4.0, 7.4, 7.9, 5.0, 8.2, 6.8, 7.0, 9.9)
mountain("twelve, A", ref, a)
mountain("twelve, B", ref, b)
# Comparison 2 alone, all differences above 0: the axis range starts at 0.
mountain("positive", c(3, 4, 7), c(2, 2, 3))
