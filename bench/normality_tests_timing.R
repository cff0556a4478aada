# The peer of normality_tests_bench.cpp: shapiro.test on the same 5000
# sorted values. Run by hand: Rscript bench/normality_tests_timing.R
x <- sort(sin(0.37 * (1:5000)) + 0.3 * cos(1.9 * (1:5000)) * sin(0.01 * (1:5000)))
repeats <- 200
elapsed <- system.time(for (r in seq_len(repeats)) w <- shapiro.test(x))[["elapsed"]]
cat(sprintf("shapiro.test n = 5000 %8.3f ms\n", 1000 * elapsed / repeats))
