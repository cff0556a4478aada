# The expected cells of the Cox regression report and procedure tests
# (../runs/cox_procedure_run_test.cpp). Run from this folder with
# Rscript cox_report.R; survival 3.5. The iteration written out and the
# selection loop come from cox_regression.R (sourced quietly).
library(survival)
options(digits = 17)
invisible(capture.output(source("cox_regression.R")))
ctl <- coxph.control(eps = 1e-12, iter.max = 100)

report <- function(label, fit, w) {
  cat("// ", label, "\n", sep = "")
  s <- summary(fit)$coefficients
  cat("// -2 * fit$loglik (null, fitted)\n"); print(-2 * fit$loglik)
  chi2 <- 2 * diff(fit$loglik)
  cat("// chi2, df, pchisq(chi2, df, lower.tail = FALSE)\n")
  print(c(chi2, length(coef(fit)), pchisq(chi2, length(coef(fit)), lower.tail = FALSE)))
  cat("// coef, se, Wald (coef/se)^2, P\n")
  print(cbind(s[, "coef"], s[, "se(coef)"], (s[, "coef"] / s[, "se(coef)"])^2, s[, "Pr(>|z|)"]))
  cat("// exp(coef), exp(coef - 1.96 se), exp(coef + 1.96 se)\n")
  print(cbind(exp(s[, "coef"]), exp(s[, "coef"] - 1.96 * s[, "se(coef)"]), exp(s[, "coef"] + 1.96 * s[, "se(coef)"])))
  if (!is.null(w)) {
    cat("// written out: -2LL (null, fitted), chi2, pchisq(chi2, df, lower.tail = FALSE)\n")
    print(c(w$null, w$m2ll, w$chi, pchisq(w$chi, length(w$coef), lower.tail = FALSE)))
    cat("// written out: coef, se, Wald (coef/se)^2, 2 * pnorm(-abs(coef/se))\n")
    print(cbind(w$coef, w$se, (w$coef / w$se)^2, w$p))
    cat("// written out: exp(coef), exp(coef - 1.96 se), exp(coef + 1.96 se)\n")
    print(cbind(exp(w$coef), exp(w$coef - 1.96 * w$se), exp(w$coef + 1.96 * w$se)))
    cat("// baseline table written out: time, H0, H0 * meanRisk, S at the means\n")
    print(cbind(w$times, w$H0, w$H0 * w$meanRisk, w$survival))
  }
}

# The hand table, x + g (g categorical, reference B).
cat("// table(hand$status)\n"); print(table(hand$status))
fitg <- coxph(Surv(time, status) ~ x + g, data = hand, ties = "breslow", control = ctl)
report("hand: coxph(Surv(time, status) ~ x + g, ties = 'breslow'), reference B", fitg, wg)
cat("// predict(fitg, type = 'lp', reference = 'zero')\n"); print(predict(fitg, type = "lp", reference = "zero"))

# veteran, stepwise over trt, karno, age and adeno (celltype == "adeno" as
# a 0/1 column), P 0.05 / 0.1: karno and adeno stay.
X <- cbind(trt = v$trt, karno = v$karno, age = v$age, adeno = as.numeric(v$celltype == "adeno"))
m <- forward(0.05, 0.1, TRUE)
show("veteran stepwise over trt, karno, age, adeno: design columns", m)
fs <- coxph(Surv(v$time, v$status) ~ X[, m], ties = "breslow", control = ctl)
vk <- v[, c("time", "status")]
ws <- written(v$time, v$status, X[, m])
report("veteran stepwise final", fs, ws)
