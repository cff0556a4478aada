# Expected values of runs/correlation_procedures_run_test.cpp (run by hand:
# Rscript correlation_procedures.R; needs r-cran-epir).
options(digits = 17)
x <- c(2.1, -0.4, 3.7, 1.2, 5.9, -1.8, 0.3, 4.4)
y <- c(1.0, 0.2, 2.9, 2.2, 4.1, 0.7, 1.5, 3.3)
ci <- function(r, n) tanh(atanh(r) + c(-1, 1) * 1.96 / sqrt(n - 3))
t <- cor.test(x, y); cat("pearson", t$estimate, t$p.value, ci(t$estimate, 8), "\n")
t <- cor.test(x, log10(y)); cat("pearson logy", t$estimate, t$p.value, ci(t$estimate, 8), "\n")
rho <- cor(rank(x), rank(y)); p <- cor.test(x, y, method = "spearman", exact = FALSE)$p.value
cat("spearman", rho, p, ci(rho, 8), "\n")
t <- cor.test(x, y, method = "kendall", exact = FALSE, continuity = TRUE); cat("kendall", t$estimate, t$p.value, "\n")
library(epiR)
e <- epi.ccc(x, y, ci = "z-transform")
cat("ccc", e$rho.c$est, e$rho.c$lower, e$rho.c$upper, "r", cor(x, y), "cb", e$rho.c$est / cor(x, y), "\n")
# Lin's limits written out with the 1.959964 point.
lin <- function(x, y) {
  n <- length(x); sx2 <- var(x) * (n - 1) / n; sy2 <- var(y) * (n - 1) / n
  sxy <- cov(x, y) * (n - 1) / n; d <- mean(x) - mean(y); r <- cor(x, y)
  rc <- 2 * sxy / (d^2 + sx2 + sy2); u <- d / sqrt(sqrt(sx2 * sy2)); a <- 1 - rc^2
  v <- ((1 - r^2) * rc^2 / (a * r^2) + 2 * rc^3 * (1 - rc) * u^2 / (r * a^2) - rc^4 * u^4 / (2 * r^2 * a^2)) / (n - 2)
  z <- atanh(rc); h <- 1.959964 * sqrt(v)
  c(rc, tanh(z - h), tanh(z + h), r, rc / r)
}
cat("lin", lin(x, y), "\n")
cat("lin y=x+5", lin(x, x + 5), "\n")
cat("lin log", lin(log10(y), log10(y * 1.1 + 0.3)), "\n")
cat("lin x logy", lin(x, log10(y)), "\n")
e <- epi.ccc(x, log10(y), ci = "z-transform"); cat("ccc x logy", e$rho.c$est, e$rho.c$lower, e$rho.c$upper, "\n")
# y = (x - mean x)^2 on symmetric x: r = 0.
xs <- c(-2, -1, 0, 1, 2); ys <- xs^2
n <- 5; sxy <- cov(xs, ys) * 4 / 5; d <- mean(xs) - mean(ys)
cat("zero r rc", 2 * sxy / (d^2 + var(xs) * 4 / 5 + var(ys) * 4 / 5), "r", cor(xs, ys), "\n")
# CV from duplicates, the three methods in base R.
a <- c(10, 20, 30); b <- c(12, 18, 33); n <- 3; tq <- qt(0.975, n - 1)
m <- mean(c(a, b)); sw <- sqrt(sum((a - b)^2) / (2 * n)); cat("cv0", m, sw, 100 * sw / m, "\n")
sl <- sqrt(sum((log(a) - log(b))^2) / (2 * n)); e <- sl / sqrt(2 * n)
cat("cv1", 100 * (exp(sl) - 1), 100 * (exp(sl - tq * e) - 1), 100 * (exp(sl + tq * e) - 1), "\n")
r <- ((a - b) / ((a + b) / 2))^2 / 2; mr <- mean(r); e <- sd(r) / sqrt(n)
cat("cv2", 100 * sqrt(mr), 100 * sqrt(max(0, mr - tq * e)), 100 * sqrt(mr + tq * e), "\n")
