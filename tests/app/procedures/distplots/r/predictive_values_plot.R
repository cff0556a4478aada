# The numbers of the predictive-values plot's runs
# (tests/app/procedures/distplots/runs/predictive_values_plot_run_test.cpp):
# base R, run by hand with Rscript; every value printed with %.17g.
# Bayes' rule for the predictive values, and the logit intervals whose
# variance rests on n1 cases with and n0 without the condition:
#   var(logit PPV) = (1 - se) / se / n1 + sp / (1 - sp) / n0
#   var(logit NPV) = se / (1 - se) / n1 + (1 - sp) / sp / n0
# sampled at first + (last - first) * (0:(m - 1)) / m, m = 300 samples for
# a drawing 600 units wide.
p <- function(label, v) cat(label, paste(sprintf("%.17g", v), collapse = ", "), "\n")
pv <- function(label, se, sp, n1, n0, i) {
  cat("--", label, "\n")
  m <- 300; x <- 0 + (100 - 0) * (0:(m - 1)) / m; prev <- x[i + 1] / 100
  ppv <- se * prev / (se * prev + (1 - sp) * (1 - prev))
  npv <- sp * (1 - prev) / ((1 - se) * prev + sp * (1 - prev))
  ep <- 1.96 * sqrt((1 - se) / se / n1 + sp / (1 - sp) / n0)
  en <- 1.96 * sqrt(se / (1 - se) / n1 + (1 - sp) / sp / n0)
  lo <- function(v, e) plogis(qlogis(v) - e); hi <- function(v, e) plogis(qlogis(v) + e)
  p("samples i", i)
  p("prevalence %", x[i + 1])
  p("PPV %", 100 * ppv)
  p("PPV lower %", 100 * lo(ppv, ep))
  p("PPV upper %", 100 * hi(ppv, ep))
  p("NPV %", 100 * npv)
  p("NPV lower %", 100 * lo(npv, en))
  p("NPV upper %", 100 * hi(npv, en))
}
pv("se 90, sp 80, 50 and 100 cases", 0.9, 0.8, 50, 100, c(1, 30, 150, 299))
