# Expected values of the repeated measures design with a grouping variable:
# Rscript repeated_measures_groups.R
# Every number printed with 17 significant digits.
suppressPackageStartupMessages(library(car))
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")

# The model comparison in the long layout: the effect-coded (contr.sum)
# columns of group, time and group:time, each set left out in turn, and the
# residual sums of squares subtracted from the full model's.
compare_fits <- function(Y, group) {
  n <- nrow(Y); m <- ncol(Y)
  long <- data.frame(value = as.vector(t(Y)), group = rep(group, each = m), time = factor(rep(1:m, n)))
  X <- model.matrix(~ group * time, data = long, contrasts.arg = list(group = contr.sum, time = contr.sum))
  a <- attr(X, "assign")
  rss <- function(keep) sum(lm.fit(X[, keep, drop = FALSE], long$value)$residuals^2)
  full <- rss(rep(TRUE, ncol(X)))
  cat("nested lm.fit: RSS(full)", f(full), "; SS groups", f(rss(a != 1) - full), "; SS factor", f(rss(a != 2) - full),
      "; SS interaction", f(rss(a != 3) - full), "\n")
}

report <- function(name, Y, group, balanced = FALSE) {
  cat("==", name, "\n")
  n <- nrow(Y); m <- ncol(Y); g <- nlevels(group)
  colnames(Y) <- paste0("y", 1:m)
  fit <- lm(Y ~ group, contrasts = list(group = contr.sum))
  an <- car::Anova(fit, idata = data.frame(time = factor(1:m)), idesign = ~time, type = 3)
  sa <- summary(an, multivariate = FALSE)
  u <- sa$univariate.tests
  cat("car univariate.tests rows", rownames(u), "\n")
  cat("car SS:", f(u[, "Sum Sq"]), "\n")
  cat("car num Df:", f(u[, "num Df"]), "; error SS:", f(u[, "Error SS"]), "; den Df:", f(u[, "den Df"]), "\n")
  cat("car F:", f(u[, "F value"]), "\n")
  cat("car P:", f(u[, "Pr(>F)"]), "\n")
  if (m > 2) {
    pa <- sa$pval.adjustments
    cat("car pval.adjustments rows", rownames(pa), "\n")
    cat("car GG eps, P[GG]:", f(pa[, "GG eps"]), ";", f(pa[, "Pr(>F[GG])"]), "\n")
    cat("car HF eps, P[HF]:", f(pa[, "HF eps"]), ";", f(pa[, "Pr(>F[HF])"]), "\n")
  }
  # The epsilons written out from the pooled within-groups sums of squares
  # and products (the leading term n - g + 1 as car's).
  S <- crossprod(residuals(fit)); k <- m
  d <- mean(diag(S)); sbar <- mean(S); rs <- rowMeans(S)
  gg <- k^2 * (d - sbar)^2 / ((k - 1) * (sum(S^2) - 2 * k * sum(rs^2) + k^2 * sbar^2))
  hf <- ((n - g + 1) * (k - 1) * gg - 2) / ((k - 1) * (n - g - (k - 1) * gg))
  cat("by hand: GG eps", f(gg), "; HF eps", f(hf), "\n")
  # The uncorrected P of each within effect at fractional df.
  for (r in c("time", "group:time")) {
    F <- u[r, "F value"]; df1 <- u[r, "num Df"]; df2 <- u[r, "den Df"]
    cat("pf", r, "at GG, HF (HF capped at 1):", f(pf(F, gg * df1, gg * df2, lower.tail = FALSE)),
        f(pf(F, min(1, hf) * df1, min(1, hf) * df2, lower.tail = FALSE)), "\n")
  }
  cat("SS total", f(sum((Y - mean(Y))^2)), "\n")
  if (n * m <= 20000) compare_fits(Y, group)
  if (balanced) {
    long <- data.frame(value = as.vector(Y), subject = factor(rep(1:n, m)), group = rep(group, m),
                       time = factor(rep(1:m, each = n)))
    s <- summary(aov(value ~ group * time + Error(subject/time), data = long))
    b <- s[["Error: subject"]][[1]]; w <- s[["Error: subject:time"]][[1]]
    cat("aov between: SS", f(b[["Sum Sq"]]), "; F", f(b[["F value"]][1]), "; P", f(b[["Pr(>F)"]][1]), "\n")
    cat("aov within: SS", f(w[["Sum Sq"]]), "; F", f(w[["F value"]][1:2]), "; P", f(w[["Pr(>F)"]][1:2]), "\n")
    cat("identity: sum of the five SS", f(sum(b[["Sum Sq"]]) + sum(w[["Sum Sq"]])), "\n")
  }
}

# Sheet G: twelve subjects in three unequal groups met as B, A, C; four
# variables.
G <- factor(c("B", "A", "C", "B", "C", "A", "B", "C", "C", "A", "B", "C"))
Y1 <- c(12.1, 10.4, 15.2, 11.8, 14.0, 9.9, 13.5, 16.1, 15.5, 10.8, 12.7, 14.9)
Y2 <- c(13.0, 11.2, 15.9, 12.9, 14.8, 10.1, 14.1, 17.3, 15.8, 11.9, 13.3, 15.1)
Y3 <- c(14.2, 11.0, 17.1, 13.4, 15.9, 11.3, 15.0, 18.2, 17.7, 12.0, 14.6, 16.8)
Y4 <- c(13.8, 12.5, 18.0, 14.1, 16.2, 11.6, 15.7, 19.4, 17.9, 13.2, 14.2, 17.5)
YG <- cbind(Y1, Y2, Y3, Y4)
report("sheet G", YG, G)
report("sheet G, Y1 Y2", YG[, 1:2], G)
# Sheet H: two groups of four, three variables (balanced).
H <- factor(c(1, 2, 1, 2, 2, 1, 1, 2))
H1 <- c(5.1, 6.3, 4.8, 7.0, 6.1, 5.5, 4.9, 6.8)
H2 <- c(5.9, 7.1, 5.5, 7.2, 7.4, 6.0, 5.8, 7.7)
H3 <- c(6.2, 8.4, 6.0, 8.9, 8.1, 6.1, 6.6, 9.3)
report("sheet H", cbind(H1, H2, H3), H, balanced = TRUE)

# Sheet L: 43,700 subjects (n m = 1,048,800 observations), 24 variables, 32
# groups by s mod 32 (groups 0..19 one subject more), integer-valued
# eighths.
n <- 43700; m <- 24
s <- 1:n
gl <- (s %% 32)
L <- sapply(1:m, function(v) ((s * 37 + v * 101 + (s * v * 13) %% 89) %% 997) / 8 + (gl * v) %% 5)
report("sheet L", L, factor(gl))
