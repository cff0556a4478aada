# The expected values of ../model_graphs_test.cpp and
# ../runs/model_graphs_run_test.cpp: the numbers the three model graphs
# draw, printed with 17 digits. Run from this folder with
#   Rscript model_graphs.R
# survival 3.5 (Debian's r-cran-survival).
suppressMessages(library(survival))
f <- function(x) sprintf("%.17g", x)
vec <- function(label, x) cat("// ", label, "\n{", paste(f(x), collapse = ", "), "}\n", sep = "")

# --- Kaplan-Meier: ../data/km_three.csv, all rows, three arms --------------
k <- read.csv("../data/km_three.csv")
fit <- survfit(Surv(Time, Status) ~ Arm, data = k)
s <- summary(fit)
for (a in 1:3) {
  i <- as.integer(s$strata) == a
  vec(sprintf("arm %d: summary(fit)$time", a), s$time[i])
  vec(sprintf("arm %d: summary(fit)$surv", a), s$surv[i])
  vec(sprintf("arm %d: pmax(0, surv - 1.96 * std.err)", a), pmax(0, pmin(1, s$surv[i] - 1.96 * s$std.err[i])))
  vec(sprintf("arm %d: pmin(1, surv + 1.96 * std.err)", a), pmax(0, pmin(1, s$surv[i] + 1.96 * s$std.err[i])))
  vec(sprintf("arm %d: max(Time)", a), max(k$Time[k$Arm == a]))
}
# The number at risk at the ticks 0, 5, ..., 25 of the X axis, a case whose
# time equals the tick not counted: summary at the tick plus 1e-9.
ticks <- seq(0, 25, by = 5)
r <- summary(fit, times = ticks + 1e-9, extend = TRUE)
for (a in 1:3) vec(sprintf("arm %d: summary(fit, times = ticks + 1e-9, extend = TRUE)$n.risk", a),
                   r$n.risk[as.integer(r$strata) == a])

# --- Cox: the hand table of cox_regression.R, x + g, g the curve factor ----
hand <- data.frame(
  time   = c(2, 3, 5, 5, 5, 7, 8, 9, 11, 12),
  status = c(1, 0, 1, 0, 1, 1, 0, 1, 1, 1),
  x      = c(1.2, 0.5, 2.3, 1.1, 0.7, 3.1, 2.2, 0.4, 1.9, 2.8),
  g      = c("A", "B", "C", "B", "B", "A", "C", "B", "A", "C"))
# The baseline table as the computation makes it: the iteration written out
# in cox_regression.R (its function "written", taken from there), H0 =
# -log(S) / meanRisk at each event time, rows whose S reached 0 left out.
exprs <- parse("cox_regression.R")
for (e in exprs) if (is.call(e) && identical(e[[1]], as.name("<-")) && identical(e[[2]], as.name("written"))) eval(e)
hand$g <- relevel(factor(hand$g), ref = "B")
X <- model.matrix(~ x + g, hand)[, -1]
w <- written(hand$time, hand$status, X)
keep <- w$survival > 0
vec("cox: written(...)$times, S > 0", w$times[keep])
for (lev in c("A", "B", "C")) {
  lp <- w$coef[1] * w$mean[1] + (if (lev == "A") w$coef[2] else if (lev == "C") w$coef[3] else 0)
  vec(sprintf("cox level %s: 100 * exp(-H0 * exp(lp))", lev), 100 * exp(-w$H0[keep] * exp(lp)))
}
vec("cox: max(time)", max(hand$time))

# --- logistic: ../data/one_column.csv, y ~ x --------------------------------
o <- read.csv("../data/one_column.csv")
lfit <- glm(y ~ x, family = binomial, data = o, control = glm.control(epsilon = 1e-14, maxit = 100))
vec("logistic one_column: coef(glm(y ~ x, binomial))", coef(lfit))
vec("logistic: plogis(a + b * c(-2, 0, 1.5))", plogis(coef(lfit)[1] + coef(lfit)[2] * c(-2, 0, 1.5)))

# --- probit: doses 1 2 4 8 16 of 40 cases (log10 dose), grouped ------------
x <- log10(c(1, 2, 4, 8, 16)); n <- rep(40, 5); rr <- c(2, 9, 20, 30, 38)
pfit <- glm(cbind(rr, n - rr) ~ x, family = binomial(link = "probit"),
            control = glm.control(epsilon = 1e-14, maxit = 100))
vec("probit: coef(glm(cbind(r, n - r) ~ log10(dose), binomial(probit)))", coef(pfit))
vec("probit: pnorm(a + b * c(0, 0.5, 1))", pnorm(coef(pfit)[1] + coef(pfit)[2] * c(0, 0.5, 1)))

# The band's doses at the 15 probabilities of the dose table: the report's
# limits (logistic_report.R's doseTable), Fieller's and, for the flat slope
# where Fieller's interval fails, the interval at g = 0.
probs <- c(0.01, 0.02, 0.025, 0.05, 0.10, 0.20, 0.25, 0.50, 0.75, 0.80, 0.90, 0.95, 0.975, 0.98, 0.99)
band <- function(x, n, r) {
  f <- glm(cbind(r, n - r) ~ x, family = binomial(link = "probit"), control = glm.control(epsilon = 1e-14, maxit = 100))
  b <- coef(f); eta <- b[1] + b[2] * x
  P <- pmin(pmax(pnorm(eta), 1e-7), 0.9999999); z <- dnorm(eta)
  y <- eta + (r / n - P) / z; w <- z^2 / (P * (1 - P))
  sw <- sum(n * w); mx <- sum(n * w * x) / sw; my <- sum(n * w * y) / sw
  sxx <- sum(n * w * (x - mx)^2); sxy <- sum(n * w * (x - mx) * (y - my)); syy <- sum(n * w * (y - my)^2)
  chi <- syy - sxy^2 / sxx; k <- length(x)
  h <- if (pchisq(chi, k - 2, lower.tail = FALSE) < 0.05) max(1, chi / (k - 2)) else 1
  t <- if (h > 1) qt(0.975, k - 2) else 1.959964
  g <- (t / b[2])^2 / sxx * h
  xs <- (qnorm(probs) - b[1]) / b[2]; dd <- xs - mx
  centre <- xs + g * dd / (1 - g)
  wf <- t / (b[2] * (1 - g)) * sqrt(h * (dd^2 / sxx + (1 - g) / sw))
  failed <- any(centre - wf >= xs | centre + wf <= xs)
  w0 <- t / abs(b[2]) * sqrt(h * (dd^2 / sxx + 1 / sw))
  cat("// fieller failed:", failed, "\n")
  vec("dose", xs)
  vec("lower", if (failed) xs - w0 else centre - wf)
  vec("upper", if (failed) xs + w0 else centre + wf)
}
cat("// band, doses 1..6 of 50 (heterogeneous):\n")
band(1:6, rep(50, 6), c(5, 20, 12, 35, 30, 48))
cat("// band, flat: doses 1..5 of 20:\n")
band(1:5, rep(20, 5), c(9, 11, 8, 12, 10))
