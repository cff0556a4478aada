# The numbers of the box-and-whisker plot's runs
# (tests/app/procedures/distplots/runs/box_whisker_run_test.cpp): base R,
# run by hand with Rscript; every value printed with %.17g. The quartiles
# are quantile(x, type = 5), the rank n p / 100 + 0.5 between neighbours.
p <- function(label, v) cat(label, paste(sprintf("%.17g", v), collapse = ", "), "\n")
box <- function(label, x) {
  cat("--", label, "\n")
  q <- quantile(x, c(.25, .5, .75), type = 5, names = FALSE)
  iqr <- q[3] - q[1]
  lw <- min(x[x >= q[1] - 1.5 * iqr]); uw <- max(x[x <= q[3] + 1.5 * iqr])
  lf <- q[1] - 3 * iqr; uf <- q[3] + 3 * iqr
  p("n", length(x)); p("min, max", c(min(x), max(x)))
  p("quartiles", q)
  p("whiskers", c(lw, uw))
  p("fences", c(lf, uf))
  p("beyond the whiskers, far out", c(sum(x < lw | x > uw), sum(x < lf | x > uf)))
}
box("part example", c(1:7, 100))
box("part example 2", c(1, 2, 3, 4, 100))
# Ties and negative values (the text and the empty cell are not read).
mixed <- c(3.5, -2, 0, 7.25, 3.5, 1, -0.5, 12, 4, 4, 2.2, 9, 40, -30)
box("mixed", mixed)
# On the log scale; the information page shows the values themselves.
positive <- c(1.5, 3, 12, 40, 7, 110, 0.8, 3, 3, 2500)
box("log10", log10(positive))
p("raw quartiles", quantile(positive, c(.25, .5, .75), type = 5, names = FALSE))
# A few thousand values with ties and three far values.
i <- 1:3000
many <- c(floor(((i * 7919) %% 10007) / 13) - 300, 2000, 2100, -2500)
box("many", many)
# The information page of the mixed values under the filter X <> 4.
p("mixed without 4: quartiles", quantile(mixed[mixed != 4], c(.25, .5, .75), type = 5, names = FALSE))
# The Summary statistics link: log10 of the positive values below 1000.
box("log10 below 1000", log10(positive[positive < 1000]))
