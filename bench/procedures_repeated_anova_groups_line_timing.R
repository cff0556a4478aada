# The sheet of procedures_repeated_anova_groups_line_bench.cpp, timed in R
# for comparison: Rscript bench/procedures_repeated_anova_groups_line_timing.R
# 10^6 subjects x 8 variables in 20 groups: car::Anova (type 3, contr.sum)
# of the multivariate linear model on the groups with the within-subjects
# design; its summary gives the univariate tests with the Greenhouse-Geisser
# and Huynh-Feldt corrections.
suppressPackageStartupMessages(library(car))
time <- function(label, expr, repeats = 3) {
  elapsed <- system.time(for (k in 1:repeats) eval.parent(substitute(expr)))[["elapsed"]]
  cat(sprintf("%-50s %9.1f ms\n", label, 1000 * elapsed / repeats))
}
n <- 1000000
i <- 1:n
r <- (i * 7919) %% 1000003
group <- factor(i %% 20)
Y <- sapply(1:8, function(j) r / 7 + j * ((r * j) %% 101) / 10 + ((i %% 20) * j) %% 7)
colnames(Y) <- paste0("y", 1:8)
idata <- data.frame(time = factor(1:8))
time("10^6 x 8 in 20 groups: car::Anova, univariate tests", {
  fit <- lm(Y ~ group, contrasts = list(group = contr.sum))
  summary(Anova(fit, idata = idata, idesign = ~time, type = 3), multivariate = FALSE)
})
