# Expected values of the One-way analysis of variance runs:
# Rscript one_way_anova.R
# Every number printed with 17 significant digits; the pairs of each
# post-hoc method with their margins (statistic over critical value, minus
# 1), which the fixtures keep at least 1e-3 away from 0.
suppressPackageStartupMessages(library(car))
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")

# Sheet A: rows in this order (g the factor, y the data).
g <- c(10, 2, 7, 1.5, 10, 2, 7, 1.5, 10, 2, 7, 1.5, 10, 2, 7, 1.5, 10, 2, 7, 10, 7, 7)
y <- c(11.75, 14.2, 12.8, 15.6, 13.05, 15.1, 13.9, 14.8, 11.45, 13.8, 13.1, 16.4,
       12.55, 14.9, 12.5, 15.5, 12.65, 15.3, 14.0, 11.85, 13.3, 12.9)

report <- function(name, y, g, alphas) {
  cat("==", name, "\n")
  fg <- factor(g)
  fit <- lm(y ~ fg)
  a <- anova(fit)
  cat("anova(lm(y ~ factor(g))): SS", f(a[["Sum Sq"]]), "; df", f(a$Df), "; MS", f(a[["Mean Sq"]]),
      "; F", f(a[["F value"]][1]), "; P", f(a[["Pr(>F)"]][1]), "\n")
  cat("SS total", f(sum((y - mean(y))^2)), "\n")
  cat("levels", levels(fg), "\n")
  cat("tapply n", f(tapply(y, fg, length)), "\n")
  cat("tapply mean", f(tapply(y, fg, mean)), "\n")
  cat("tapply sd", f(tapply(y, fg, sd)), "\n")
  lt <- leveneTest(y ~ fg, center = mean)
  cat("car::leveneTest(y ~ factor(g), center = mean): F", f(lt[["F value"]][1]), "; df", f(lt$Df),
      "; P", f(lt[["Pr(>F)"]][1]), "\n")
  cat("sigma(fit)", f(sigma(fit)), "\n")
  cat("residuals(fit)", f(residuals(fit)), "\n")
  cat("shapiro.test(residuals(fit))", f(c(shapiro.test(residuals(fit))$statistic,
                                           shapiro.test(residuals(fit))$p.value)), "\n")
  k <- nlevels(fg); n <- length(y); msw <- a[["Mean Sq"]][2]
  m <- tapply(y, fg, mean); cnt <- tapply(y, fg, length)
  # Rank 1 for the largest mean.
  rk <- rank(-m, ties.method = "first")
  for (alpha in alphas) {
    cat("-- alpha", alpha, "\n")
    tk <- TukeyHSD(aov(y ~ fg), conf.level = 1 - alpha)$fg
    cat("TukeyHSD(aov(y ~ factor(g)), conf.level = 1 - alpha): pairs with p adj < alpha:",
        rownames(tk)[tk[, "p adj"] < alpha], "\n")
    cat("  p adj", f(tk[, "p adj"]), "\n")
    q <- qtukey(1 - alpha, k, n - k)
    fc <- qf(1 - alpha, k - 1, n - k)
    for (i in 1:(k - 1)) for (j in (i + 1):k) {
      d <- abs(m[i] - m[j]); se <- sqrt(msw / 2 * (1 / cnt[i] + 1 / cnt[j]))
      r <- abs(rk[i] - rk[j]) + 1
      qs <- qtukey(1 - alpha, r, n - k)
      sch <- d / sqrt((1 / cnt[i] + 1 / cnt[j]) * msw)
      cat(sprintf("  %s-%s: SNK r=%d %s (margin %.4f); Tukey %s (margin %.4f); Scheffe %s (margin %.4f)\n",
                  levels(fg)[i], levels(fg)[j], r, d > qs * se, d / (qs * se) - 1, d > q * se, d / (q * se) - 1,
                  sch > sqrt((k - 1) * fc), sch / sqrt((k - 1) * fc) - 1))
    }
  }
}
report("A", y, g, c(0.05, 0.01))
# The base-10 logarithms of sheet A, and the geometric means.
report("A log", log10(y), g, 0.05)
cat("10^tapply(log10(y), g, mean)", f(10^tapply(log10(y), factor(g), mean)), "\n")
# FILTER Y<15.4.
report("A filtered Y<15.4", y[y < 15.4], g[y < 15.4], 0.05)
# P = 0.052 with alpha 0.05: two groups 0, 1, 2.5 and 2.58, 4.08, 4.58.
report("near", c(0, 1, 2.5, 2.58, 4.08, 4.58), c(1, 1, 1, 2, 2, 2), 0.05)
