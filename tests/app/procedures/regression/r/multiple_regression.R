# Expected values of tests/app/procedures/regression/runs/multiple_regression_run_test.cpp.
# Run: Rscript multiple_regression.R (needs r-cran-car). Prints %.17g.
library(car)
p <- function(label, x) cat(label, paste(sprintf("%.17g", x), collapse = ", "), "\n")

x1 <- c(45.8, 38, 48.2, 32.5, 42.4, 44.7, 21.2, 37.3, 27.3, 27.3, 44.3, 45.3, 40.5, 32.4, 30.6, 32.2, 15.9, 31.4, 33.4, 17.1)
x2 <- c(7.95, 1.73, 7.59, 4.72, 5.99, 5.69, 5.88, 5.28, 2.26, 6.18, 1.78, 2.73, 4.25, 7.33, 5.82, 1.9, 4.41, 7.86, 6.88, 0.87)
x3 <- c(42, 67, 64, 86, 18, 38, 12, 95, 16, 2, 28, 81, 87, 25, 69, 54, 16, 40, 16, 34)
y <- c(25.75, 41.15, 26.55, 26.98, 21.77, 30.92, 7.68, 30.42, 15.59, 10.19, 36.62, 35.65, 30.13, 9.75, 20.48, 35.04, 8.47, 13.42, 14.46, 16.42)
w <- c(2.41, 2.85, 1.4, 1.4, 2.76, 1.75, 1.89, 2.78, 1.25, 2.96, 2.2, 0.52, 1.87, 1.81, 0.77, 2.87, 2.75, 1.44, 1.69, 2.25)

report <- function(tag, fit, X, wt = NULL) {
  s <- summary(fit)
  cat("==", tag, "\n")
  p("coef", coef(fit))
  p("se", s$coefficients[, 2])
  p("t", s$coefficients[, 3])
  p("P", s$coefficients[, 4])
  p("r2", s$r.squared); p("adjr2", s$adj.r.squared); p("sigma", s$sigma)
  a <- anova(fit)
  df <- df.residual(fit)
  p("ssreg", sum(a[["Sum Sq"]][-nrow(a)])); p("ssres", a[["Sum Sq"]][nrow(a)])
  f <- s$fstatistic
  p("F", f[1]); p("Fp", pf(f[1], f[2], f[3], lower.tail = FALSE))
  tt <- s$coefficients[-1, 3]
  p("partial", tt / sqrt(tt^2 + df))
  p("semipartial", abs(tt) * sqrt((1 - s$r.squared) / df))
  if (is.null(wt)) p("vif", vif(fit)) else
    p("vif", sapply(seq_len(ncol(X)), function(i)
      1 / (1 - summary(lm(X[, i] ~ X[, -i], weights = wt))$r.squared)))
  cm <- if (is.null(wt)) cor(cbind(model.response(model.frame(fit)), X)) else
    cov.wt(cbind(model.response(model.frame(fit)), X), wt = wt, cor = TRUE)$cor
  p("cor", cm[lower.tri(cm)])
}

X <- cbind(x1, x2, x3)
report("A enter", lm(y ~ x1 + x2 + x3), X)
report("A weighted", lm(y ~ x1 + x2 + x3, weights = w), X, w)
# The same with every x shifted by 1e6 and y by 1e8 is checked against the
# unshifted run of our own (lm's QR itself keeps only about 9 digits there).
# Automatic weights: the absolute residuals on the model, 1/fitted^2.
fit0 <- lm(y ~ x1 + x2 + x3)
s <- fitted(lm(abs(residuals(fit0)) ~ x1 + x2 + x3))
aw <- ifelse(s < 2.2204460494e-16, NA, 1 / s^2)
aw[is.na(aw)] <- max(aw, na.rm = TRUE) + 1
p("autoweights", aw)
report("A auto", lm(y ~ x1 + x2 + x3, weights = aw), X, aw)
p("shapiro", shapiro.test(residuals(fit0))$p.value)

# NIST StRD Longley: certified values.
cat("== Longley certified\n")
cat("coef -3482258.63459582, 15.0618722713733, -0.358191792925910E-01, -2.02022980381683, -1.03322686717359, -0.511041056535807E-01, 1829.15146461355\n")
cat("se 890420.383607373, 84.9149257747669, 0.334910077722432E-01, 0.488399681651699, 0.214274163161675, 0.226073200069370, 455.478499142212\n")
cat("sigma 304.854073561965  r2 0.995479004577296\n")
L <- longley
report("Longley R", lm(Employed ~ GNP.deflator + GNP + Unemployed + Armed.Forces + Population + Year, data = L),
       as.matrix(L[, 1:6]))

# Selection on sheet B: every forward step by add1, every backward step by drop1.
z1 <- c(16.86, 6.41, 7.92, 8.76, 7.09, 7.16, 12.24, 9.65, 10.46, 16.57, 11.07, 18.15, 16.84, 10.97, 15.69, 11.4, 7.32, 9.08, 9.99, 12.96, 12.52, 12.12, 13.92, 5.84, 13.82, 10.55, 12.26, 11.78, 7.05, 9.17)
z2 <- c(-0.87, 0.72, 0.11, -0.08, -0.42, -0.56, 1, -1.11, -0.14, 0.31, 1.22, -0.7, -0.29, -1.31, -0.39, -0.4, 1.35, 0.59, 0.1, 0.93, -0.26, -0.01, 0.37, 1.71, 0.72, 0.48, -1.57, 0.32, 0.17, -0.9)
z3 <- c(10.6, 9.5, 11.3, 4.4, 14.1, 6.4, 15.2, 3.2, 12.5, 2.2, 17.3, 15.6, 15.6, 10.1, 17.5, 13.2, 17.9, 16.2, 15.2, 16.1, 13.3, 10.3, 3.6, 11.3, 5.4, 14.4, 3.9, 18.5, 1, 19.3)
z4 <- c(36.7, 41.1, 44.4, 49.4, 74.2, 53.4, 50, 50.3, 46.1, 42.1, 46.9, 46.5, 47, 32.1, 55.9, 66.4, 43.5, 56.2, 52.4, 58.5, 44.3, 61.2, 34.6, 45.6, 48.5, 55.2, 55.9, 49.2, 38.3, 53.1)
v <- c(11.22, 5.34, 5.41, 12.21, -0.07, 5.81, 6.23, 13.66, 6.48, 20.22, 5.17, 9.05, 12.29, 9.65, 7.57, 2.57, 0.22, 1.87, 1.98, 6.8, 10.04, 10.28, 17.64, -1.58, 17.98, 2.66, 16.36, 3.31, 12.35, -0.37)
B <- data.frame(v, z1, z2, z3, z4)
scope <- ~ z1 + z2 + z3 + z4
forward <- function(stepwise, pin = 0.05, pout = 0.1) {
  fit <- lm(v ~ 1, data = B)
  repeat {
    a <- add1(fit, scope, test = "F")
    a <- a[-1, , drop = FALSE]
    if (nrow(a) == 0) break
    best <- which.min(a[["Pr(>F)"]])
    if (a[["Pr(>F)"]][best] >= pin) break
    cat("enter", rownames(a)[best], sprintf("%.17g", a[["Pr(>F)"]][best]), "\n")
    fit <- update(fit, as.formula(paste(". ~ . +", rownames(a)[best])))
    if (stepwise) repeat {
      d <- drop1(fit, test = "F")[-1, , drop = FALSE]
      worst <- which.max(d[["Pr(>F)"]])
      if (nrow(d) == 0 || d[["Pr(>F)"]][worst] <= pout) break
      cat("remove", rownames(d)[worst], "\n")
      fit <- update(fit, as.formula(paste(". ~ . -", rownames(d)[worst])))
    }
  }
  fit
}
cat("== B forward\n"); f <- forward(FALSE); p("coef", coef(f)); print(names(coef(f)))
cat("== B stepwise\n"); f <- forward(TRUE); p("coef", coef(f)); print(names(coef(f)))
cat("== B backward\n")
fit <- lm(v ~ z1 + z2 + z3 + z4, data = B)
repeat {
  d <- drop1(fit, test = "F")[-1, , drop = FALSE]
  worst <- which.max(d[["Pr(>F)"]])
  if (nrow(d) == 0 || d[["Pr(>F)"]][worst] <= 0.1) break
  cat("remove", rownames(d)[worst], sprintf("%.17g", d[["Pr(>F)"]][worst]), "\n")
  fit <- update(fit, as.formula(paste(". ~ . -", rownames(d)[worst])))
}
p("coef", coef(fit)); print(names(coef(fit)))
report("B backward final", fit, as.matrix(B[, names(coef(fit))[-1]]))

# The save links of sheet A: fitted values and residuals in row order.
p("fitted", fitted(fit0))
p("residuals", residuals(fit0))
# The report's semipartial cells and the F row of sheet A.
s0 <- summary(fit0)
p("A t", s0$coefficients[-1, 3])
