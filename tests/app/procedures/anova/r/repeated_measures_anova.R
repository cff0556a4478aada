# Expected values of the Repeated measures analysis of variance runs:
# Rscript repeated_measures_anova.R
# Every number printed with 17 significant digits.
suppressPackageStartupMessages(library(car))
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")

# Sheet A: ten subjects, four variables (A, B, C, D), in row order.
A <- c(45.2, 50.1, 38.7, 42.3, 55.0, 47.8, 40.2, 52.6, 44.1, 49.9)
B <- c(48.9, 52.3, 41.0, 47.5, 57.2, 49.0, 44.8, 55.1, 46.0, 53.7)
C <- c(50.3, 55.8, 42.9, 46.1, 60.4, 53.5, 43.7, 58.0, 49.2, 54.1)
D <- c(49.0, 57.9, 45.6, 48.8, 61.1, 52.2, 47.9, 60.3, 48.5, 57.6)

report <- function(name, Y, log = FALSE) {
  cat("==", name, "\n")
  if (log) Y <- log10(Y)
  n <- nrow(Y); m <- ncol(Y)
  long <- data.frame(value = as.vector(Y), subject = factor(rep(1:n, m)), time = factor(rep(1:m, each = n)))
  s <- summary(aov(value ~ time + Error(subject/time), data = long))
  w <- s[["Error: subject:time"]][[1]]
  cat("aov within: SS", f(w[["Sum Sq"]]), "; df", f(w$Df), "; MS", f(w[["Mean Sq"]]),
      "; F", f(w[["F value"]][1]), "; P", f(w[["Pr(>F)"]][1]), "\n")
  b <- s[["Error: subject"]][[1]]
  cat("aov subjects: SS", f(b[["Sum Sq"]]), "\n")
  cat("SS total", f(sum((Y - mean(Y))^2)), "\n")
  colnames(Y) <- paste0("y", 1:m)
  fit <- lm(Y ~ 1)
  an <- car::Anova(fit, idata = data.frame(time = factor(1:m)), idesign = ~time, type = 3)
  sa <- summary(an, multivariate = FALSE)
  if (m > 2) {
    cat("car pval.adjustments: GG eps, P[GG], HF eps, P[HF]", f(sa$pval.adjustments["time", ]), "\n")
    eps <- sa$pval.adjustments["time", c(1, 3)]
    F <- w[["F value"]][1]; df1 <- w$Df[1]; df2 <- w$Df[2]
    cat("pf(F, eps * df1, eps * df2, lower.tail = FALSE) GG, HF (HF capped at 1):",
        f(pf(F, eps[1] * df1, eps[1] * df2, lower.tail = FALSE)),
        f(pf(F, min(1, eps[2]) * df1, min(1, eps[2]) * df2, lower.tail = FALSE)), "\n")
  }
  # The epsilons by hand from the covariance matrix.
  S <- cov(Y); k <- m
  d <- mean(diag(S)); sbar <- mean(S); rs <- rowMeans(S)
  gg <- k^2 * (d - sbar)^2 / ((k - 1) * (sum(S^2) - 2 * k * sum(rs^2) + k^2 * sbar^2))
  hf <- (n * (k - 1) * gg - 2) / ((k - 1) * (n - 1 - (k - 1) * gg))
  cat("by hand: GG eps", f(gg), "; HF eps", f(hf), "\n")
  co <- contr.poly(m)
  for (t in 1:min(3, m - 1)) {
    # contr.poly(m) scaled to its smallest whole numbers (-3, -1, 1, 3 ...).
    cf <- round(co[, t] / min(abs(co[, t][abs(co[, t]) > 1e-12])))
    tt <- t.test(Y %*% cf)
    cat("trend", t, "coef", f(cf), "; t.test(Y %*% coef): t", f(tt$statistic), "; df", f(tt$parameter),
        "; P", f(tt$p.value), "\n")
  }
  for (j in 1:m) {
    tt <- t.test(Y[, j])
    if (log) {
      cat("var", j, "10^ mean, conf.int", f(10^tt$estimate), ";", f(10^tt$conf.int), "\n")
    } else {
      cat("var", j, "mean, se, conf.int, sd", f(tt$estimate), ";", f(tt$stderr), ";", f(tt$conf.int), ";",
          f(sd(Y[, j])), "\n")
    }
  }
  K <- m * (m - 1) / 2
  for (i in 1:m) for (j in 1:m) if (i != j) {
    dd <- Y[, i] - Y[, j]
    tt <- t.test(Y[, i], Y[, j], paired = TRUE)
    ci <- mean(dd) + c(-1, 1) * qt(1 - 0.025 / K, n - 1) * sd(dd) / sqrt(n)
    if (log) { est <- 10^mean(dd); ci <- 10^ci } else est <- mean(dd)
    cat("pair", i, j, "diff", f(est), "; se", f(sd(dd) / sqrt(n)), "; P x K capped", f(min(1, tt$p.value * K)),
        "; ci", f(ci), "\n")
  }
}

Y4 <- cbind(A, B, C, D)
report("sheet A", Y4)
report("sheet A + 1e8", Y4 + 1e8)
report("sheet A, log", Y4, log = TRUE)
report("sheet A, A B C", Y4[, 1:3])
report("sheet A, A B", Y4[, 1:2])
# Sheet E: three variables whose HF epsilon comes out above 1.
E1 <- c(3.1, 4.5, 2.2, 5.0, 3.8, 4.1)
E2 <- c(3.9, 5.1, 2.0, 6.2, 4.4, 4.3)
E3 <- c(4.2, 5.9, 3.1, 6.0, 5.2, 5.5)
report("sheet E", cbind(E1, E2, E3))
# Sheet F: four subjects, four variables: HF epsilon negative.
F1 <- c(1.0, 2.0, 3.0, 4.5)
F2 <- c(2.0, 2.5, 5.0, 4.0)
F3 <- c(1.5, 4.0, 3.5, 6.0)
F4 <- c(3.0, 3.0, 4.0, 8.0)
report("sheet F", cbind(F1, F2, F3, F4))
