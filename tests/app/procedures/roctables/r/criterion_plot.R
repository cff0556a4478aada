# Expected values of the plot versus criterion values
# (tests/app/procedures/roctables/runs/criterion_plot_run_test.cpp).
# Run by hand: Rscript criterion_plot.R
options(digits = 17)
neg <- c(12.1, 14.3, 9.8, 11.0, 15.2, 13.7, 10.4, 16.8, 12.9, 11.7)
pos <- c(15.9, 18.2, 13.1, 20.4, 17.3, 14.8, 19.6, 16.1)
# Points: below every value, then each distinct value c; positive above c.
cs <- sort(unique(c(neg, pos)))
sens <- c(1, sapply(cs, function(c) mean(pos > c)))
spec <- c(0, sapply(cs, function(c) mean(neg <= c)))
crit <- c(-Inf, cs)
cat("points", length(crit), "\n")
j <- sens + spec - 1
k <- which.max(abs(j)); cat("youden", j[k], "at", crit[k], "\n")
# Cross-check with pROC where the directions agree.
if (requireNamespace("pROC", quietly = TRUE)) {
  r <- pROC::roc(controls = neg, cases = pos, direction = "<", quiet = TRUE)
  co <- pROC::coords(r, "all", ret = c("threshold", "sensitivity", "specificity"))
  print(head(co, 4))
}
# Sensitivity and specificity at points 1, 6, 12, 19 (1-based).
for (i in c(1, 6, 12, 19)) cat(sprintf("pt %d c=%s sens=%.17g spec=%.17g\n", i, crit[i], sens[i], spec[i]))
# Costs 1, 2, 0.5, 0.25 (FP, FN, TP, TN) at prevalence 30%.
p <- 0.3
cost <- 0.5 * sens * p + 1 * (1 - spec) * (1 - p) + 0.25 * spec * (1 - p) + 2 * (1 - sens) * p
cat(sprintf("cost min %.17g at %s (%d)\n", min(cost), crit[which.min(cost)], which.min(cost)))
cat(sprintf("cost range %.17g %.17g\n", min(cost), max(cost)))
rel <- (2 / 1) * p * (1 - sens) + (1 - p) * (1 - spec)
cat(sprintf("relative cost min %.17g at %s\n", min(rel), crit[which.min(rel)]))
# Accuracy at 10% and 50%.
for (p in c(0.1, 0.5)) {
  acc <- p * sens + (1 - p) * spec
  cat(sprintf("accuracy %g max %.17g at %s\n", p, max(acc), crit[which.max(acc)]))
}
# Predictive values at 20%.
p <- 0.2
ppv <- 100 * p * sens / (p * sens + (1 - p) * (1 - spec))
npv <- 100 * (1 - p) * spec / ((1 - p) * spec + p * (1 - sens))
cat(sprintf("ppv[6] %.17g npv[6] %.17g\n", ppv[6], npv[6]))
cat(sprintf("ppv range %.17g %.17g\n", min(ppv, na.rm = TRUE), max(ppv, na.rm = TRUE)))
# Likelihood ratios at point 12 with 95% limits.
i <- 12
a <- sens[i] * 8; b <- 8 - a; c <- spec[i] * 10; d <- 10 - c
lrp <- sens[i] / (1 - spec[i]); sep <- sqrt(1/a - 1/(a+b) + 1/d - 1/(d+c))
lrn <- (1 - sens[i]) / spec[i]; sen <- sqrt(1/c - 1/(c+d) + 1/b - 1/(a+b))
cat(sprintf("lr+ %.17g [%.17g, %.17g]\n", lrp, exp(log(lrp) - 1.96 * sep), exp(log(lrp) + 1.96 * sep)))
cat(sprintf("lr- %.17g [%.17g, %.17g]\n", lrn, exp(log(lrn) - 1.96 * sen), exp(log(lrn) + 1.96 * sen)))
# The whole likelihood-ratio range in log10, limits included.
lo <- Inf; hi <- -Inf
for (i in seq_along(crit)) {
  a <- sens[i] * 8; b <- 8 - a; c <- spec[i] * 10; d <- 10 - c
  if (sens[i] != 0 && spec[i] != 1) { lr <- sens[i] / (1 - spec[i]); v <- lr
    if (a > 0 && d > 0) { se <- sqrt(1/a - 1/(a+b) + 1/d - 1/(d+c)); v <- c(v, exp(log(lr) + c(-1, 1) * 1.96 * se)) }
    lo <- min(lo, v); hi <- max(hi, v) }
  if (spec[i] != 0 && sens[i] != 1) { lr <- (1 - sens[i]) / spec[i]; v <- lr
    if (c > 0 && b > 0) { se <- sqrt(1/c - 1/(c+d) + 1/b - 1/(a+b)); v <- c(v, exp(log(lr) + c(-1, 1) * 1.96 * se)) }
    lo <- min(lo, v); hi <- max(hi, v) }
}
cat(sprintf("lr log10 range %.17g %.17g\n", log10(lo), log10(hi)))
# Error bars: exact binomial limits of sensitivity 5/8 and specificity 7/10.
print(binom.test(5, 8)$conf.int[1:2], digits = 17)
print(binom.test(7, 10)$conf.int[1:2], digits = 17)
# Youden range.
cat(sprintf("youden range %.17g %.17g\n", min(j), max(j)))
# Ranges of the relative cost at 30% and of the accuracy at 10% and 50%.
p <- 0.3; rel <- 2 * p * (1 - sens) + (1 - p) * (1 - spec)
cat(sprintf("relative cost range %.17g %.17g\n", min(rel), max(rel)))
acc <- c(0.1 * sens + 0.9 * spec, 0.5 * sens + 0.5 * spec)
cat(sprintf("accuracy range %.17g %.17g\n", min(acc), max(acc)))
