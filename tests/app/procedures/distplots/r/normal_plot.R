# The numbers of the normal plot's runs
# (tests/app/procedures/distplots/runs/normal_plot_run_test.cpp): R with
# r-cran-nortest, run by hand with Rscript; every value printed with %.17g.
# The score of the i-th smallest of n values is qnorm(i / (n + 1)) (the
# plot's own rank rule, not qqnorm's ppoints).
library(nortest)
p <- function(label, v) cat(label, paste(sprintf("%.17g", v), collapse = ", "), "\n")
plot <- function(label, x) {
  cat("--", label, "\n")
  n <- length(x); x <- sort(x)
  p("n", n)
  p("scores", qnorm((1:n) / (n + 1)))
  p("mean, sd", c(mean(x), sd(x)))
  p("standardised", (x - mean(x)) / sd(x))
}
plot("two values", c(7, 3))
# Ties and negative values (a text and an empty cell are not read).
mixed <- c(3.5, -2, 0, 7.25, 3.5, 1, -0.5, 12, 4)
plot("nine mixed", mixed)
plot("nine 1s and a 50", c(rep(1, 9), 50))
# The normality tests of the legend and the page, on twenty values with ties.
twenty <- c(2.1, 3.4, -1.2, 0.5, 3.4, 7.9, 4.4, 2.2, 1.1, 0.5, 5.6, 3.3, -0.8, 2.9, 12.5, 4.1, 3.0, 2.6, 1.7, 3.4)
plot("twenty", twenty)
p("shapiro.test W, P", unlist(shapiro.test(twenty)[c("statistic", "p.value")]))
p("sf.test W, P", unlist(sf.test(twenty)[c("statistic", "p.value")]))
p("lillie.test D, P", unlist(lillie.test(twenty)[c("statistic", "p.value")]))
# The Shapiro-Francia test on tied values as the landed test takes it: the
# scores of mean ranks (sf.test breaks the ties by order), Royston's P.
sf.tied <- function(x) {
  n <- length(x); y <- qnorm((rank(x) - 0.375) / (n + 0.25)); W <- cor(x, y)^2
  u <- log(n); v <- log(u)
  mu <- -1.2725 + 1.0521 * (v - u); sigma <- 1.0308 - 0.26758 * (v + 2 / u)
  c(W, pnorm((log(1 - W) - mu) / sigma, lower.tail = FALSE))
}
p("Shapiro-Francia W', P with mean ranks", sf.tied(twenty))
