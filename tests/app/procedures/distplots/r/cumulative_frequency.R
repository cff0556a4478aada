# The numbers of the cumulative frequency distribution's runs
# (tests/app/procedures/distplots/runs/cumulative_frequency_run_test.cpp):
# run by hand with Rscript; every value printed with %.17g. The k-th
# smallest of a group of m stands at 100 * (k - offset) / m, the offset 0.5
# with the normal curve, else 0 (ties take successive k, so the polygon
# climbs through them; 100 * ecdf(x)(x) is the last of each run of ties).
p <- function(label, v) cat(label, paste(sprintf("%.17g", v), collapse = ", "), "\n")
curve <- function(label, x, offset) {
  cat("--", label, "offset", offset, "\n")
  x <- sort(x); m <- length(x)
  p("sorted", x)
  p("percent", 100 * (seq_len(m) - offset) / m)
  p("ecdf at the values", 100 * ecdf(x)(x))
}
curve("1, 2, 3, 4", c(1, 2, 3, 4), 0)
curve("1, 2, 3, 4", c(1, 2, 3, 4), 0.5)
p("mean, sd of 1..4", c(mean(1:4), sd(1:4)))
p("100 * pnorm((c(1, 2.5, 4) - 2.5)/sd(1:4))", 100 * pnorm((c(1, 2.5, 4) - 2.5) / sd(1:4)))
curve("5, 5, 5", c(5, 5, 5), 0)
# Ties, negative values and two subgroups of unequal size (a: 7, b: 5).
x <- c(3.5, -2, 0, 7.25, 3.5, 1, -0.5, 12, 4, 2.5, 6, -1)
g <- c("a", "a", "b", "a", "a", "b", "a", "b", "a", "b", "a", "b")
p("mean, sd of all", c(mean(x), sd(x)))
p("quantile(x, c(.25, .5, .75)) (type 7)", quantile(x, c(.25, .5, .75)))
p("tapply mean", tapply(x, g, mean))
p("tapply sd", tapply(x, g, sd))
p("tapply length", tapply(x, g, length))
for (s in c("a", "b")) curve(paste("subgroup", s), x[g == s], 0.5)
m <- tapply(x, g, mean); s <- tapply(x, g, sd)
p("100 * pnorm((3 - m)/s) for a, b", 100 * pnorm((3 - m) / s))
p("100 * pnorm((3 - mean(x))/sd(x))", 100 * pnorm((3 - mean(x)) / sd(x)))
