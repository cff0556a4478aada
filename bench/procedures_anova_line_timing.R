# The sheets of procedures_anova_line_bench.cpp, timed in R for comparison:
# Rscript bench/procedures_anova_line_timing.R
# 10^6 rows in 10 groups: anova(lm()), car::leveneTest (center = mean),
# TukeyHSD and the D'Agostino-Pearson test of the residuals; 10^5 rows in
# 50,000 groups: lm() would build a dense 10^5 x 50,000 model matrix (40 GB),
# so there the same F-test and Levene's test are written with tapply, as an
# R user would write them.
suppressPackageStartupMessages(library(car))
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "dagostino_pearson.R"))
time <- function(label, expr, repeats = 3) {
  elapsed <- system.time(for (k in 1:repeats) eval.parent(substitute(expr)))[["elapsed"]]
  cat(sprintf("%-40s %9.1f ms\n", label, 1000 * elapsed / repeats))
}
n <- 1000000
y <- ((1:n) * 7919) %% 1000003 / 7
g <- factor((1:n) %% 10)
time("10 groups: anova, Levene, Tukey, D'Agostino", {
  fit <- lm(y ~ g); anova(fit); leveneTest(y ~ g, center = mean); TukeyHSD(aov(y ~ g)); dagostino(residuals(fit))
})
n <- 100000
r <- ((1:n) * 7919) %% 1000003
y <- r / 7
g <- factor(r %% 50000)
oneway <- function(y, g) {
  m <- ave(y, g); k <- nlevels(g); n <- length(y)
  ssw <- sum((y - m)^2); ssb <- sum((m - mean(y))^2)
  pf(ssb / (k - 1) / (ssw / (n - k)), k - 1, n - k, lower.tail = FALSE)
}
time("50,000 groups: F-test and Levene (tapply)", { oneway(y, g); z <- abs(y - ave(y, g)); oneway(z, g) })
