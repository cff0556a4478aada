# The peer of procedures_regression_bench.cpp: R on the same 10^6 pairs:
# x = ((1:n) * 7919) %% 1000003 / 7, y = 2 + x / 1000 + sin(1:n),
# g = 1 + (0:(n - 1)) %% 24. Unweighted: lm(y ~ x), its summary, anova,
# confint and predict(interval = "confidence") at the data; automatic
# weights: the three passes with lm and abs(residuals); subgroups: lm(y ~ x)
# on all data and on split() by g. Run by hand:
# Rscript bench/procedures_regression_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 / 7
y <- 2 + x / 1000 + sin(1:n)
g <- 1 + (0:(n - 1)) %% 24
fit <- function(x, y, w = NULL) {
  f <- if (is.null(w)) lm(y ~ x) else lm(y ~ x, weights = w)
  list(summary(f), anova(f), confint(f), predict(f, interval = "confidence"))
}
unweighted <- function() { o <- order(x, y); fit(x[o], y[o]) }
automatic <- function() {
  o <- order(x, y); xs <- x[o]; ys <- y[o]
  f1 <- lm(ys ~ xs); f2 <- lm(abs(residuals(f1)) ~ xs)
  fit(xs, ys, 1 / fitted(f2)^2)
}
subgroups <- function() {
  o <- order(x, y); d <- data.frame(x = x[o], y = y[o], g = g[o])
  list(fit(d$x, d$y), lapply(split(d, d$g), function(s) fit(s$x, s$y)))
}
for (case in list(list("unweighted", unweighted), list("automatic weights", automatic),
                  list("24 subgroups", subgroups))) {
  t <- system.time(for (k in 1:3) case[[2]]())[["elapsed"]] / 3
  cat(sprintf("%s: %.0f ms\n", case[[1]], 1000 * t))
}
