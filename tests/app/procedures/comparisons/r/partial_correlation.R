# The expected values of runs/partial_correlation_run_test.cpp, printed as
# the C++ the test table holds; also writes data/partial.csv.
#   Rscript partial_correlation.R     (from this folder)
# For each case: r = cor(resid(lm(x ~ Z)), resid(lm(y ~ Z))) (cor(x, y)
# with no control), and t, df and P of y in summary(lm(x ~ y + Z)).
f <- function(x) sprintf("%.17g", x)
set.seed(172)
n <- 60
Z <- matrix(round(rnorm(n * 24, 50, 10), 1), n, 24)
colnames(Z) <- paste0("z", 1:24)
y <- round(20 + 0.4 * Z[, 1] - 0.2 * Z[, 2] + rnorm(n, 0, 4), 1)
x <- round(10 + 0.3 * y + 0.5 * Z[, 1] + 0.1 * Z[, 3] + rnorm(n, 0, 5), 0)   # ties
d <- data.frame(x = x, y = y, Z)
out <- d
# Rows the runs skip: a text and empty cells.
out$x <- as.character(out$x); out$y <- as.character(out$y); out$z1 <- as.character(out$z1)
out <- rbind(out[1:20, ], c("n/a", "30", rep("50", 24)), out[21:40, ], c("30", "", rep("50", 24)),
             out[41:60, ], c("30", "30", "", rep("50", 23)))
write.csv(out, "data/partial.csv", row.names = FALSE, quote = FALSE)
# The runs read the file: a case is a row with a number in every variable
# the run takes.
d <- read.csv("data/partial.csv", na.strings = c("", "n/a"))

one <- function(what, sub, controls, logx = FALSE, logy = FALSE) {
  sub <- sub[complete.cases(sub[, c("x", "y", controls)]), ]
  xx <- if (logx) log10(sub$x) else sub$x
  yy <- if (logy) log10(sub$y) else sub$y
  if (length(controls) == 0) {
    r <- cor(xx, yy)
    fit <- summary(lm(xx ~ yy))
  } else {
    Zs <- as.matrix(sub[, controls, drop = FALSE])
    r <- cor(resid(lm(xx ~ Zs)), resid(lm(yy ~ Zs)))
    fit <- summary(lm(xx ~ yy + Zs))
  }
  co <- fit$coefficients["yy", ]
  cat(sprintf("    // %s: %d controls\n", what, length(controls)))
  cat(sprintf("    {%s, %s, %s, %s, %s, %d},\n", f(r), f(co[["t value"]]), f(co[["Pr(>|t|)"]]),
              f(co[["Estimate"]]), f(nrow(sub)), fit$df[2]))
}
one("no control", d, character(0))
one("one control", d, "z1")
one("three controls", d, c("z1", "z2", "z3"))
one("24 controls", d, paste0("z", 1:24))
one("filter x > 40", d[d$x > 40, ], c("z1", "z2"))
one("log x and log y", d, c("z1", "z2"), TRUE, TRUE)
# psych::partial.r(d[, c("x", "y", "z1", "z2", "z3")], 1:2, 3:5) agrees with
# the three-control r above.
if (requireNamespace("psych", quietly = TRUE)) {
  cat(sprintf("    // psych::partial.r, three controls: %s\n",
              f(psych::partial.r(na.omit(d[, c("x", "y", "z1", "z2", "z3")]), 1:2, 3:5)[1, 2])))
}

# Values near 10^8 with unit spread: raw cross-products lose their digits.
set.seed(8)
big <- data.frame(z = 1e8 + rnorm(25))
big$y <- 1e8 + 0.5 * (big$z - 1e8) + rnorm(25)
big$x <- 1e8 + 0.3 * (big$y - 1e8) + 0.4 * (big$z - 1e8) + rnorm(25)
cat("    // near 10^8\n")
cat(sprintf("    // x = %s\n    // y = %s\n    // z = %s\n", paste(f(big$x), collapse = ", "),
            paste(f(big$y), collapse = ", "), paste(f(big$z), collapse = ", ")))
# R's lm, too, loses y in the raw values (its QR takes it as aliased):
# the same model on the centred values, which leaves r, t and P as they are.
centred <- as.data.frame(scale(big, scale = FALSE))
one("near 10^8, by the centred values", centred, "z")
