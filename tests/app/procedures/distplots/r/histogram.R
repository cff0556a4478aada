# The numbers of the histogram's runs (tests/app/procedures/distplots/runs/
# histogram_run_test.cpp): base R, run by hand with Rscript; every value
# printed with %.17g. The class layouts are the ones the program chose
# (the tests check them against the cases worked by hand); R counts the
# values into them.
p <- function(label, v) cat(label, paste(sprintf("%.17g", v), collapse = ", "), "\n")
summary_of <- function(label, x) {
  cat("--", label, "\n")
  p("n", length(x)); p("mean", mean(x)); p("sd", sd(x)); p("min", min(x)); p("max", max(x))
  p("distinct", length(unique(x)))
}
counts <- function(x, first, width, classes) tabulate(floor((x - first) / width + 1e-9) + 1, nbins = classes)
peak <- function(x, width) trunc(length(x) * width * dnorm(mean(x), mean(x), sd(x)) + 0.5)

# Ties, negative values (the text and the empty cell are not read).
mixed <- c(3.5, -2, 0, 7.25, 3.5, 1, -0.5, 12, 4, 4, 2.2, 9)
summary_of("mixed", mixed)
# The layout chosen: -4, width 2, 9 classes (with the normal curve: -10,
# width 2, 13 classes).
p("counts", counts(mixed, -4, 2, 9))
p("relative, highest", round(100 * max(counts(mixed, -4, 2, 9)) / length(mixed)))
p("percent", round(100 * counts(mixed, -4, 2, 9) / length(mixed), 2))
p("normal peak", peak(mixed, 2))
# Flat data 1..20 with the normal curve: -10, width 5, 8 classes.
flat <- 1:20
p("flat, highest count", max(counts(flat, -10, 5, 8)))
p("flat, normal peak", peak(flat, 5))
# The class dialog's four classes from -5 to 15.
p("counts -5..15 by 5", counts(mixed, -5, 5, 4))
