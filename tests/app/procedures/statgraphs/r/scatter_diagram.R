# The numbers of the scatter diagram's runs (tests/app/procedures/statgraphs/
# runs/scatter_diagram_run_test.cpp): base R and Iso (r-cran-iso), run by
# hand with Rscript; every value printed with %.17g.
p <- function(label, v) cat(label, paste(sprintf("%.17g", v), collapse = ", "), "\n")
stats <- function(label, x, y) {
  cat("--", label, "\n")
  p("n", length(x)); p("mean x", mean(x)); p("mean y", mean(y)); p("sd x", sd(x)); p("sd y", sd(y))
  if (length(x) >= 3 && sd(y) > 0 && sd(x) > 0) {
    t <- cor.test(x, y)
    r <- unname(t$estimate)
    p("r", r); p("p", t$p.value)
    if (length(x) > 3) p("ci", tanh(atanh(r) + c(-1, 1) * 1.96 / sqrt(length(x) - 3)))
    p("rma slope", sign(r) * sd(y) / sd(x))
    p("rma intercept", mean(y) - mean(x) * sign(r) * sd(y) / sd(x))
  }
}

# Ties and negative values, rows not in X order.
x1 <- c(3, -2, 0, 5, -1, 0, 2, 6, 3.5, 1)
y1 <- c(2.4, -3.1, 1.1, 4.4, -0.5, 0.2, 2.5, 6.3, 4.0, 0.9)
stats("ties and negatives", x1, y1)
o <- order(x1)
p("lowess f=0.8", lowess(x1[o], y1[o], f = 80 / 100, iter = 3, delta = 0.01 * diff(range(x1)))$y)
ux <- sort(unique(x1)); ybar <- tapply(y1, x1, mean); w <- tapply(y1, x1, length)
p("pava levels", Iso::pava(as.vector(ybar), as.vector(w)))

# Three subgroups, one of two points; "A" and "a" are one subgroup.
x2 <- 1:10
y2 <- c(2.1, 3.9, 3.2, 5.5, 4.1, 7.0, 6.2, 8.8, 7.1, 9.9)
g2 <- tolower(c("a", "b", "c", "A", "b", "c", "a", "c", "c", "a"))
stats("three subgroups: all", x2, y2)
for (g in sort(unique(g2))) stats(paste("subgroup", g), x2[g2 == g], y2[g2 == g])
p("tapply length", tapply(y2, g2, length)); p("tapply mean", tapply(y2, g2, mean)); p("tapply sd", tapply(y2, g2, sd))

# Two subgroups.
g3 <- c("f", "m", "f", "m", "f", "m", "f", "m", "f", "m")
for (g in sort(unique(g3))) stats(paste("two subgroups", g), x1[g3 == g], y1[g3 == g])

# Logarithms of both.
x4 <- c(1.5, 3, 12, 40, 7, 110, 0.8)
y4 <- c(2.2, 5.1, 30, 61, 9.5, 260, 1.1)
stats("log10 both", log10(x4), log10(y4))

# The first and last Y of X order are equal.
stats("equal first and last y", c(1, 2, 3, 4), c(5, 9, 7, 5))
