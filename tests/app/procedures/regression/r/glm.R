# The expected numbers of the general linear model tests
# (../runs/glm_run_test.cpp). Run: Rscript glm.R
# R 4.2 with car (r-cran-car); emmeans is not installed, so the marginal
# means are written out in base R: the model's predictions at the
# covariates' overall means, cells weighted equally, their standard errors
# from vcov().
suppressMessages(library(car))
options(digits = 17)
v <- function(name, x) cat(name, " = {", paste(format(x, digits = 17), collapse = ", "), "}\n", sep = "")

# Sheet T: an unbalanced 2 x 3 design with two covariates.
A <- c("lo","hi","lo","hi","lo","hi","lo","hi","lo","hi","lo","hi","lo","lo","hi","lo","hi")
B <- c(1, 1, 2, 2, 3, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 3, 1)
x <- c(4.1, 5.3, 6.2, 3.9, 5.5, 7.1, 4.8, 6.6, 5.0, 3.2, 7.4, 6.1, 5.9, 4.4, 5.7, 6.8, 4.0)
z <- c(1.2, 0.7, 2.5, 1.9, 0.3, 1.1, 2.2, 0.9, 1.6, 2.8, 0.5, 1.4, 2.0, 1.3, 0.8, 2.6, 1.7)
y <- c(10.2, 12.9, 14.1, 11.3, 13.8, 17.2, 11.9, 15.0, 12.7, 10.1, 16.3, 15.2, 13.0, 11.1, 14.4, 15.9, 10.8)
d <- data.frame(A = factor(A), B = factor(B), x, z, y)
cat("# model.matrix(~ A * B + x + z, contrasts.arg = list(A = 'contr.sum', B = 'contr.sum'))[1:6, ]\n")
print(model.matrix(~ A * B + x + z, d, contrasts.arg = list(A = "contr.sum", B = "contr.sum"))[1:6, ])

report <- function(tag, fit, covs) {
  cat("#", tag, "\n")
  a <- Anova(fit, type = 3)
  v(paste0(tag, " Anova(fit, type = 3)$`Sum Sq`"), a$`Sum Sq`)
  v(paste0(tag, " Df"), a$Df)
  s <- summary(fit)
  v(paste0(tag, " r.squared, adj.r.squared, sigma"), c(s$r.squared, s$adj.r.squared, s$sigma))
}
# Marginal means written out: cell means at the covariates' means, the
# levels' the unweighted means of their cells; SE from L V L'.
means <- function(fit, d, covs, factors) {
  V <- vcov(fit)
  grid <- expand.grid(lapply(d[factors], levels))
  for (cv in covs) grid[[cv]] <- mean(d[[cv]])
  X <- model.matrix(delete.response(terms(fit)), grid, contrasts.arg = fit$contrasts)
  list(grid = grid, X = X, V = V)
}
est <- function(L, fit, V) c(L %*% coef(fit), sqrt(diag(L %*% V %*% t(L))))

fit <- lm(y ~ A * B + x, d, contrasts = list(A = contr.sum, B = contr.sum))
report("T interaction x", fit)
m <- means(fit, d, "x", c("A", "B"))
cells <- m$X  # rows: A varies fastest
cat("# cells (A fastest): mean, se\n"); print(t(apply(cells, 1, function(r) est(t(r), fit, m$V))))
LA <- rbind(colMeans(cells[m$grid$A == "hi", ]), colMeans(cells[m$grid$A == "lo", ]))
LB <- t(sapply(levels(d$B), function(b) colMeans(cells[m$grid$B == b, ])))
cat("# A levels: mean, se\n"); print(cbind(LA %*% coef(fit), sqrt(diag(LA %*% m$V %*% t(LA)))))
cat("# B levels: mean, se\n"); print(cbind(LB %*% coef(fit), sqrt(diag(LB %*% m$V %*% t(LB)))))
cat("# A pair se\n"); dA <- LA[1, ] - LA[2, ]; print(sqrt(dA %*% m$V %*% dA))
cat("# B pair se 1-2, 1-3, 2-3\n")
for (pr in list(c(1,2), c(1,3), c(2,3))) { dd <- LB[pr[1], ] - LB[pr[2], ]; print(sqrt(dd %*% m$V %*% dd)) }
cat("# grand marginal mean\n"); print(sum(colMeans(cells) * coef(fit)))

# The same data shifted: x + 1e6, y + 1e8 (the shifted test compares ours
# with ours; R's lm loses digits here too).

# Two-way without covariates.
fit0 <- lm(y ~ A * B, d, contrasts = list(A = contr.sum, B = contr.sum))
report("T interaction", fit0)
m0 <- means(fit0, d, character(0), c("A", "B"))
c0 <- m0$X
LA0 <- rbind(colMeans(c0[m0$grid$A == "hi", ]), colMeans(c0[m0$grid$A == "lo", ]))
cat("# A levels: mean, se\n"); print(cbind(LA0 %*% coef(fit0), sqrt(diag(LA0 %*% m0$V %*% t(LA0)))))
cat("# cells: mean, se\n"); print(t(apply(c0, 1, function(r) est(t(r), fit0, m0$V))))
# Dummy coding, last level the base.
dd <- d; dd$A <- relevel(d$A, ref = "lo"); dd$B <- relevel(d$B, ref = "3")
fitd <- lm(y ~ A * B, dd, contrasts = list(A = contr.treatment(2, base = 2), B = contr.treatment(3, base = 3)))
cat("# summary(lm(y ~ A * B)) with contr.treatment(L, base = L): Estimate, SE, t, P\n")
print(coef(summary(lm(y ~ A * B, d, contrasts = list(A = contr.treatment(2, base = 2), B = contr.treatment(3, base = 3))))))

# One factor, three levels, one covariate: analysis of covariance.
fitc <- lm(y ~ B + x, d, contrasts = list(B = contr.sum))
report("ANCOVA B + x", fitc)
mc <- means(fitc, d, "x", "B")
cat("# adjusted means, se\n"); print(t(apply(mc$X, 1, function(r) est(t(r), fitc, mc$V))))
cat("# pair se 1-2, 1-3, 2-3\n")
for (pr in list(c(1,2), c(1,3), c(2,3))) { dl <- mc$X[pr[1], ] - mc$X[pr[2], ]; print(sqrt(dl %*% mc$V %*% dl)) }
cat("# one-way anova(lm(y ~ B))\n"); print(anova(lm(y ~ B, d))[, "Sum Sq"])
# FitReducedModel: deviance of reduced effect-coded fits.
X <- model.matrix(~ A * B + x + z, d, contrasts.arg = list(A = "contr.sum", B = "contr.sum"))
cat("# deviance(lm(y ~ 0 + X[, kept])): kept all, without A, without x, without intercept\n")
print(c(deviance(lm(d$y ~ 0 + X)), deviance(lm(d$y ~ 0 + X[, -2])), deviance(lm(d$y ~ 0 + X[, -5])),
        deviance(lm(d$y ~ 0 + X[, -1]))))
