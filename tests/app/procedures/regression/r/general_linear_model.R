# The expected numbers of the general linear model procedure tests
# (../runs/general_linear_model_run_test.cpp). Run: Rscript general_linear_model.R
# R 4.2 with car (r-cran-car). emmeans is not packaged for this system, so
# the marginal means and their Bonferroni comparisons are written out in
# base R as emmeans computes them: predictions at the covariates' means,
# cells weighted equally, standard errors from vcov(), t at the residual df.
suppressMessages(library(car))
options(digits = 17)
v <- function(name, x) cat(name, " = {", paste(format(x, digits = 17), collapse = ", "), "}\n", sep = "")

# Sheet T (as ../runs/glm_run_test.cpp): an unbalanced 2 x 3 design, two covariates.
A <- c("lo","hi","lo","hi","lo","hi","lo","hi","lo","hi","lo","hi","lo","lo","hi","lo","hi")
B <- c(1, 1, 2, 2, 3, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 3, 1)
x <- c(4.1, 5.3, 6.2, 3.9, 5.5, 7.1, 4.8, 6.6, 5.0, 3.2, 7.4, 6.1, 5.9, 4.4, 5.7, 6.8, 4.0)
z <- c(1.2, 0.7, 2.5, 1.9, 0.3, 1.1, 2.2, 0.9, 1.6, 2.8, 0.5, 1.4, 2.0, 1.3, 0.8, 2.6, 1.7)
y <- c(10.2, 12.9, 14.1, 11.3, 13.8, 17.2, 11.9, 15.0, 12.7, 10.1, 16.3, 15.2, 13.0, 11.1, 14.4, 15.9, 10.8)
d <- data.frame(A = factor(A), B = factor(B), x, z, y)
options(contrasts = c("contr.sum", "contr.poly"))

anova3 <- function(tag, fit) {
  a <- Anova(fit, type = 3)
  v(paste0(tag, " Anova type 3 Sum Sq"), a$`Sum Sq`)
  v(paste0(tag, " Df"), a$Df)
  v(paste0(tag, " F"), a$`F value`)
  v(paste0(tag, " P"), a$`Pr(>F)`)
  s <- summary(fit)
  v(paste0(tag, " r.squared, adj.r.squared, sigma"), c(s$r.squared, s$adj.r.squared, s$sigma))
  null <- lm(y ~ 1, d)
  cm <- anova(null, fit)
  v(paste0(tag, " corrected model SS, df, F, P"), c(cm$`Sum of Sq`[2], cm$Df[2], cm$F[2], cm$`Pr(>F)`[2]))
  v(paste0(tag, " sum(y^2), corrected total"), c(sum(d$y^2), sum((d$y - mean(d$y))^2)))
}
# Marginal means of one factor (or the cells) as emmeans gives them, with
# confint and the Bonferroni pairs (both directions), summary(..., infer = TRUE).
emm <- function(tag, fit, covs, factors, by) {
  V <- vcov(fit)
  grid <- expand.grid(lapply(d[factors], levels))
  for (cv in covs) grid[[cv]] <- mean(d[[cv]])
  X <- model.matrix(delete.response(terms(fit)), grid)
  if (identical(by, "cells")) {
    L <- X
  } else {
    L <- t(sapply(levels(d[[by]]), function(l) colMeans(X[grid[[by]] == l, , drop = FALSE])))
  }
  df <- fit$df.residual
  m <- drop(L %*% coef(fit)); se <- sqrt(diag(L %*% V %*% t(L)))
  tq <- qt(0.975, df)
  cat("#", tag, "emmeans mean, SE, lower, upper\n")
  print(cbind(m, se, m - tq * se, m + tq * se))
  if (identical(by, "cells")) return(invisible())
  k <- nrow(L); cc <- k * (k - 1) / 2; tb <- qt(1 - 0.05 / cc / 2, df)
  cat("#", tag, "pairs(emm, adjust = 'bonferroni'): i, j, diff, SE, P, lower, upper\n")
  for (i in 1:k) for (j in 1:k) if (i != j) {
    dl <- L[i, ] - L[j, ]; dd <- sum(dl * coef(fit)); s <- sqrt(drop(dl %*% V %*% dl))
    pv <- min(1, cc * 2 * pt(-abs(dd / s), df))
    cat(i, j, format(c(dd, s, pv, dd - tb * s, dd + tb * s), digits = 17), "\n")
  }
}

cat("## Two-way: lm(y ~ A * B)\n")
f2 <- lm(y ~ A * B, d)
anova3("two-way", f2)
lt <- leveneTest(y ~ A * B, d, center = mean)
v("leveneTest(y ~ A * B, center = mean) F, df1, df2, P", c(lt$`F value`[1], lt$Df, lt$`Pr(>F)`[1]))
emm("two-way A", f2, character(0), c("A", "B"), "A")
emm("two-way B", f2, character(0), c("A", "B"), "B")
emm("two-way cells (A fastest)", f2, character(0), c("A", "B"), "cells")
v("table(A, B)", as.vector(table(d$A, d$B)))
v("mean(y), sd(y)", c(mean(d$y), sd(d$y)))
v("residuals(f2)", residuals(f2))
v("fitted(f2)", fitted(f2))
cat("# shapiro.test(residuals(f2))\n"); print(shapiro.test(residuals(f2))$p.value)

cat("## One factor: lm(y ~ B); leveneTest(y ~ B, center = mean)\n")
lt1 <- leveneTest(y ~ B, d, center = mean)
v("leveneTest(y ~ B) F, df1, df2, P", c(lt1$`F value`[1], lt1$Df, lt1$`Pr(>F)`[1]))

cat("## ANCOVA: lm(y ~ B + x + z)\n")
fc <- lm(y ~ B + x + z, d)
anova3("ancova", fc)
g <- d$B
la <- anova(lm(abs(residuals(fc)) ~ g))
v("anova(lm(abs(residuals(fc)) ~ B)) F, df1, df2, P", c(la$`F value`[1], la$Df, la$`Pr(>F)`[1]))
sl <- anova(lm(y ~ B + x + z, d), lm(y ~ B * (x + z), d))
v("slopes anova(lm(y ~ B + x + z), lm(y ~ B * (x + z))) SS, df, F, P, RSS2, df2",
  c(sl$`Sum of Sq`[2], sl$Df[2], sl$F[2], sl$`Pr(>F)`[2], sl$RSS[2], sl$Res.Df[2]))
emm("ancova B", fc, c("x", "z"), "B", "B")
v("cor(x, z)", cor(d$x, d$z))
v("mean, sd of x, z", c(mean(d$x), sd(d$x), mean(d$z), sd(d$z)))

cat("## ANCOVA with two factors: lm(y ~ A * B + x)\n")
f2c <- lm(y ~ A * B + x, d)
anova3("two-factor ancova", f2c)
cell <- interaction(d$A, d$B)
l2 <- anova(lm(abs(residuals(f2c)) ~ cell))
v("anova(lm(abs(residuals(f2c)) ~ A:B)) F, df1, df2, P", c(l2$`F value`[1], l2$Df, l2$`Pr(>F)`[1]))
s2 <- anova(lm(y ~ A * B + x, d), lm(y ~ A * B * x, d))
v("slopes anova(lm(y ~ A * B + x), lm(y ~ A * B * x)) SS, df, F, P, RSS2, df2",
  c(s2$`Sum of Sq`[2], s2$Df[2], s2$F[2], s2$`Pr(>F)`[2], s2$RSS[2], s2$Res.Df[2]))

cat("## Covariates only: lm(y ~ x + z)\n")
fx <- lm(y ~ x + z, d)
print(summary(fx)$coefficients)
print(anova(lm(y ~ 1, d), fx))
v("r.squared, adj.r.squared, multiple R, sigma", c(summary(fx)$r.squared, summary(fx)$adj.r.squared,
  sqrt(summary(fx)$r.squared), summary(fx)$sigma))
