# The R peer of procedures_kaplan_meier_line_bench.cpp (run by hand: Rscript
# bench/procedures_kaplan_meier_line_timing.R): survfit() by group and over
# all cases with the log-log intervals, their summary tables (medians and
# restricted means) and survival tables at every time, and survdiff() for
# the logrank test, on the bench's 10^6 cases.
suppressMessages(library(survival))
i <- 1:1e6
g <- 1 + (i * 7919) %% 6
u <- ((i * 104729) %% 1000003 + 0.5) / 1000003
time <- round(-log(u) / (0.1 * (1 + 0.1 * g)), 2)
status <- as.numeric((i * 31) %% 10 >= 3)
t <- system.time({
  fit <- survfit(Surv(time, status) ~ g, conf.type = "log-log")
  tab <- summary(fit, rmean = "individual")$table
  rows <- summary(fit, censored = TRUE)
  all <- survfit(Surv(time, status) ~ 1, conf.type = "log-log")
  tab0 <- summary(all, rmean = "individual")$table
  rows0 <- summary(all, censored = TRUE)
  d <- survdiff(Surv(time, status) ~ g)
})[["elapsed"]]
cat(sprintf("survfit + summary + survdiff, 1e6 cases, 6 groups: %.3f s (%d distinct times)\n", t,
            length(unique(time))))
