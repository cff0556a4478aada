# Expected values of the tests of the summary-data calculators (one mean,
# two means, the proportion intervals). Run: Rscript summary_data_calculators.R
# Each sample is built to have exactly the typed mean and SD.
options(digits = 17)
p <- function(label, x) cat(sprintf("%s %s\n", label, paste(sprintf("%.17g", x), collapse = " ")))
sample_with <- function(m, s, n) { set.seed(1); m + s * as.vector(scale(rnorm(n))) }

one_mean <- function(m, s, n, mu) {
  x <- sample_with(m, s, n)
  r <- t.test(x, mu = mu)
  cat(sprintf("one mean m=%g s=%g n=%g mu=%g\n", m, s, n, mu))
  p("  conf.int", r$conf.int); p("  diff", mean(x) - mu)
  p("  t", unname(r$statistic)); p("  df", unname(r$parameter)); p("  P", r$p.value)
}
one_mean(10, 2, 16, 9)
one_mean(12.5, 3.25, 30, 14)
one_mean(5, 1, 2, 4)
one_mean(100, 15, 200, 97.5)

# A size with decimals: the standard error from n, the df from its integer part.
m <- 10; s <- 2; n <- 10.5; mu <- 9
t <- abs(sqrt(n) * (m - mu) / s)
cat("one mean n=10.5\n")
p("  conf.int", m + c(-1, 1) * qt(0.975, 9) * s / sqrt(n)); p("  t", t); p("  P", 2 * pt(-abs(t), 9))
# A size beyond the 32-bit range: the t quantile is the normal one.
cat("one mean n=1e12\n")
p("  conf.int", 10 + c(-1, 1) * qnorm(0.975) * 2 / sqrt(1e12))

two_means <- function(m1, s1, n1, m2, s2, n2) {
  x <- sample_with(m1, s1, n1); y <- sample_with(m2, s2, n2)
  r <- t.test(y, x, var.equal = TRUE)
  sp <- sqrt(((n1 - 1) * s1^2 + (n2 - 1) * s2^2) / (n1 + n2 - 2))
  cat(sprintf("two means %g/%g/%g vs %g/%g/%g\n", m1, s1, n1, m2, s2, n2))
  p("  diff", mean(y) - mean(x)); p("  pooled sd", sp); p("  se", sp * sqrt(1 / n1 + 1 / n2))
  p("  conf.int", r$conf.int); p("  t", unname(r$statistic)); p("  df", unname(r$parameter)); p("  P", r$p.value)
}
two_means(10, 2, 20, 12, 3, 25)
two_means(12, 3, 25, 10, 2, 20)
two_means(5.5, 1.2, 8, 4.25, 0.9, 11)

prop <- function(x, n) {
  cat(sprintf("proportion %g/%g\n", x, n))
  p("  wilson", prop.test(x, n, correct = FALSE)$conf.int)
  p("  exact", binom.test(x, n)$conf.int)
}
prop(7, 20); prop(0, 15); prop(48, 50)
