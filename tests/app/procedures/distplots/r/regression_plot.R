# The expected values of tests/app/procedures/distplots/runs/regression_plot_run_test.cpp.
# Run by hand: Rscript regression_plot.R
d <- data.frame(
  x = c(1995, 1997, 1997, 1999, 2000, 2002, 2003, 2003, 2005, 2006, 2008, 2010),
  y = c(-1.2, 0.4, 0.1, 1.9, 2.2, 3.8, 3.1, 4.6, 5.0, 6.7, 7.1, 9.3),
  g = c("A", "B", "C", "A", "B", "C", "A", "B", "C", "A", "B", "C"))
p <- function(label, v) cat(sprintf("%s: %s\n", label, paste(sprintf("%.17g", v), collapse = ", ")))
ends <- data.frame(x = c(min(d$x), max(d$x)))
fit <- lm(y ~ x, d)
p("predict(lm(y ~ x), x = 1995, 2010, interval = 'confidence') (fit, lwr, upr)",
  as.vector(predict(fit, ends, interval = "confidence")))
p("predict(lm(y ~ x), x = 1995, 2010, interval = 'prediction') (fit, lwr, upr)",
  as.vector(predict(fit, ends, interval = "prediction")))
p("residuals(lm(y ~ x)) in row order", residuals(fit))
# The subgroup lines' prediction bands at the same ends.
for (k in c("A", "B", "C"))
  p(paste("subgroup", k, "predict prediction at 1995, 2010 (fit, lwr, upr)"),
    as.vector(predict(lm(y ~ x, d[d$g == k, ]), ends, interval = "prediction")))
# The legend of a falling line and of a fit through the origin.
f <- data.frame(x = 1:6, y = c(10, 9.1, 7.7, 7.2, 5.8, 5.1))
ff <- lm(y ~ x, f)
p("falling: coef, cor(x, y)", c(coef(ff), cor(f$x, f$y)))
a <- anova(ff)
p("falling: F and pf(F, 1, 4, lower.tail = FALSE)", c(a$F[1], pf(a$F[1], 1, 4, lower.tail = FALSE)))
f0 <- lm(y ~ 0 + x, f)
p("through the origin: sum(residuals^2), sum((y - mean(y))^2), centred R^2",
  c(sum(residuals(f0)^2), sum((f$y - mean(f$y))^2), 1 - sum(residuals(f0)^2) / sum((f$y - mean(f$y))^2)))
fq <- lm(y ~ x + I(x^2), d)
p("parabola: r.squared", summary(fq)$r.squared)
# The parabola's bands: predict at 1995, 2001 and 2010.
nd <- data.frame(x = c(1995, 2001, 2010))
p("parabola: predict confidence at 1995, 2001, 2010 (fit, lwr, upr)", as.vector(predict(fq, nd, interval = "confidence")))
p("parabola: predict prediction at 1995, 2001, 2010 (fit, lwr, upr)", as.vector(predict(fq, nd, interval = "prediction")))
