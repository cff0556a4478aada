# The R peer of regression_model_graphs_bench.cpp (run by hand: Rscript
# bench/regression_model_graphs_timing.R): plot(survfit(...), conf.int =
# TRUE) of 10^6 cases, one per distinct time, in six groups (group t mod 6,
# about 70% events) into a 1,200 x 900 png(); and the eight survival curves
# of a Cox model over 10^5 event times into the same device. Only the
# drawing is timed: the fits are made before.
suppressMessages(library(survival))
set.seed(151)
n <- 1e6
t <- seq_len(n)
d <- data.frame(time = t / 10000, status = as.numeric(runif(n) < 0.7), group = 1 + t %% 6)
fit <- survfit(Surv(time, status) ~ group, data = d)
file <- tempfile(fileext = ".png")
km <- system.time({
  png(file, width = 1200, height = 900)
  plot(fit, conf.int = TRUE, mark.time = TRUE, col = 1:6)
  dev.off()
})[["elapsed"]]
cat(sprintf("plot(survfit) 1e6 rows, 6 groups, band and marks into png(): %.3f s\n", km))

m <- 1e5
c <- data.frame(time = seq_len(2 * m) / 1000, status = rep(c(1, 0), m), level = rep(0:7, length.out = 2 * m))
cfit <- coxph(Surv(time, status) ~ level, data = c)
curves <- survfit(cfit, newdata = data.frame(level = 0:7))
cox <- system.time({
  png(file, width = 1200, height = 900)
  plot(curves, col = 1:8, conf.int = FALSE)
  dev.off()
})[["elapsed"]]
cat(sprintf("plot(survfit(coxph)) 8 curves over 1e5 event times into png(): %.3f s\n", cox))
unlink(file)
