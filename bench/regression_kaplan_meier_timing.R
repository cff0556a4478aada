# The R peer of regression_kaplan_meier_bench.cpp (run by hand: Rscript
# bench/regression_kaplan_meier_timing.R): survfit() of 10^6 cases in six
# groups with the log-log intervals and its summary table (medians and
# restricted means), and survdiff() for the logrank test, on times drawn as
# the bench draws them.
suppressMessages(library(survival))
set.seed(145)
n <- 1e6
g <- sample.int(6, n, replace = TRUE)
time <- round(rexp(n, 0.1 * (1 + 0.1 * g)) * 1e6) / 1e6
status <- as.numeric(runif(n) < 0.7)
t <- system.time({
  fit <- survfit(Surv(time, status) ~ g, conf.type = "log-log")
  tab <- summary(fit, rmean = "individual")$table
  all <- survfit(Surv(time, status) ~ 1, conf.type = "log-log")
  tab0 <- summary(all, rmean = "individual")$table
  d <- survdiff(Surv(time, status) ~ g)
})[["elapsed"]]
cat(sprintf("survfit + survdiff 1e6 cases, 6 groups: %.3f s (%d distinct times)\n", t, length(unique(time))))
