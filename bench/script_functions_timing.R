# R timings for the labels of script_functions_bench.cpp: Rscript script_functions_timing.R
sq <- function(a) a * a
t1 <- system.time({ s <- 0; for (i in 1:100000) s <- s + sq(as.numeric(i)) })[["elapsed"]]
cat("R 1e5 calls of sq in a loop:", t1, "s\n")
x <- as.numeric(1:10000)
t2 <- system.time(for (r in 1:10) { y <- numeric(10000); for (i in 1:10000) y[i] <- sq(x[i]) })[["elapsed"]] / 10
cat("R 1e4 element calls of sq:", t2, "s\n")
