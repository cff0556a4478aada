# The expected values of tests/app/procedures/distplots/runs/regression_run_test.cpp.
# Run by hand: Rscript regression.R
d <- data.frame(
  x = c(1995, 1997, 1997, 1999, 2000, 2002, 2003, 2003, 2005, 2006, 2008, 2010),
  y = c(-1.2, 0.4, 0.1, 1.9, 2.2, 3.8, 3.1, 4.6, 5.0, 6.7, 7.1, 9.3),
  yp = c(1.3, 1.9, 2.2, 2.8, 3.1, 4.4, 4.0, 5.9, 6.3, 8.8, 9.1, 12.5),
  w = c(1, 2, 1.5, 0.5, 3, 1, 2, 2.5, 1, 0.8, 1.2, 2),
  g = c("A", "B", "C", "A", "B", "C", "A", "B", "C", "A", "B", "C"),
  h = c("P", "Q", "P", "Q", "P", "Q", "P", "Q", "P", "Q", "P", "Q"))
p <- function(label, v) cat(sprintf("%s: %s\n", label, paste(sprintf("%.17g", v), collapse = ", ")))
show <- function(label, fit) {
  cat("==", label, "\n")
  s <- summary(fit)
  p("coefficients (estimate, se, t, P by column)", as.vector(s$coefficients))
  p("sigma", s$sigma)
  p("r.squared", s$r.squared)
  p("confint", as.vector(confint(fit)))
  a <- anova(fit)
  p("anova Df", a$Df)
  p("anova Sum Sq", a[["Sum Sq"]])
  p("anova F", a[["F value"]])
  p("anova P", a[["Pr(>F)"]])
}
show("lm(y ~ x)", lm(y ~ x, d))
show("lm(y ~ x, weights = w)", lm(y ~ x, d, weights = w))
show("lm(y ~ 0 + x)", lm(y ~ 0 + x, d))
f0 <- lm(y ~ 0 + x, d)
p("centred R^2 through the origin: 1 - sum(resid^2) / sum((y - mean(y))^2)",
  1 - sum(residuals(f0)^2) / sum((d$y - mean(d$y))^2))
fq <- lm(y ~ x + I(x^2), d)
show("lm(y ~ x + I(x^2))", fq)
p("parabola F and P (summary fstatistic)", c(summary(fq)$fstatistic[1],
  pf(summary(fq)$fstatistic[1], 2, 9, lower.tail = FALSE)))
show("lm(y ~ log10(x))", lm(y ~ log10(x), d))
show("lm(log10(yp) ~ x)", lm(log10(yp) ~ x, d))
show("lm(log10(yp) ~ log10(x))", lm(log10(yp) ~ log10(x), d))
show("lm(log10(yp) ~ log10(x), weights = w)", lm(log10(yp) ~ log10(x), d, weights = w))
fw <- lm(y ~ x, d, weights = w)
nd <- data.frame(x = c(0, 2001))
p("weighted predict confidence at x = 0, 2001 (fit, lwr, upr)", as.vector(predict(fw, nd, interval = "confidence")))
p("weighted predict prediction at x = 0, 2001, weights = 1 (fit, lwr, upr)",
  as.vector(suppressWarnings(predict(fw, nd, interval = "prediction"))))
# Automatic weights: y on x, |residuals| on x, weights 1 / predicted^2, refit.
f1 <- lm(y ~ x, d)
f2 <- lm(abs(residuals(f1)) ~ d$x)
wa <- 1 / fitted(f2)^2
show("automatic weights: lm(y ~ x, weights = 1 / fitted(lm(abs(residuals(lm(y ~ x))) ~ x))^2)",
     lm(y ~ x, d, weights = wa))
# Subgroups.
for (k in c("A", "B", "C")) show(paste("subgroup g ==", k), lm(y ~ x, d[d$g == k, ]))
# The comparison of two lines (subgroups of h).
P <- d[d$h == "P", ]; Q <- d[d$h == "Q", ]
print(var.test(P$y, Q$y))
p("var.test(Q$y, P$y) F and P", c(var.test(Q$y, P$y)$statistic, var.test(Q$y, P$y)$p.value))
fp <- lm(y ~ x, P); fq2 <- lm(y ~ x, Q)
p("slope difference", coef(fp)[2] - coef(fq2)[2])
ai <- anova(lm(y ~ x + h, d), lm(y ~ x * h, d))
p("interaction F and P: anova(lm(y ~ x + h), lm(y ~ x * h))", c(ai$F[2], ai[["Pr(>F)"]][2]))
p("t of the slope difference: sqrt(F)", sqrt(ai$F[2]))
fc <- lm(y ~ h + x, d)
p("common slope: coef(lm(y ~ h + x))['x']", coef(fc)["x"])
p("intercept difference P - Q: -coef(lm(y ~ h + x))['hQ'], se, t, P", c(-coef(fc)["hQ"],
  summary(fc)$coefficients["hQ", 2], -summary(fc)$coefficients["hQ", 3], summary(fc)$coefficients["hQ", 4]))
fi <- lm(y ~ x * h, d)
p("slope difference se, t, P from lm(y ~ x * h)", c(summary(fi)$coefficients["x:hQ", 2],
  -summary(fi)$coefficients["x:hQ", 3], summary(fi)$coefficients["x:hQ", 4]))
p("common slope se: summary(lm(y ~ x * h)) sigma / sqrt(Sxx1 + Sxx2)",
  summary(fi)$sigma / sqrt(sum((P$x - mean(P$x))^2) + sum((Q$x - mean(Q$x))^2)))
# Residual normality (the Shapiro-Francia default... shown for reference).
p("shapiro.test(residuals(lm(y ~ x)))$p.value", shapiro.test(residuals(f1))$p.value)
# A falling line.
