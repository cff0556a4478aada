# The sheet of procedures_repeated_anova_line_bench.cpp, timed in R for
# comparison: Rscript bench/procedures_repeated_anova_line_timing.R
# 10^6 subjects x 6 variables: car::Anova of the multivariate linear model
# with the within-subjects design (its summary gives the univariate tests
# with the Greenhouse-Geisser and Huynh-Feldt corrections).
suppressPackageStartupMessages(library(car))
time <- function(label, expr, repeats = 3) {
  elapsed <- system.time(for (k in 1:repeats) eval.parent(substitute(expr)))[["elapsed"]]
  cat(sprintf("%-40s %9.1f ms\n", label, 1000 * elapsed / repeats))
}
n <- 1000000
r <- ((1:n) * 7919) %% 1000003
Y <- sapply(1:6, function(j) r / 7 + j * ((r * j) %% 101) / 10)
colnames(Y) <- paste0("y", 1:6)
idata <- data.frame(time = factor(1:6))
time("10^6 x 6: car::Anova, univariate tests", {
  fit <- lm(Y ~ 1)
  summary(Anova(fit, idata = idata, idesign = ~time, type = 3), multivariate = FALSE)
})
