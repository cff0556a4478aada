# The peer of kernels_rank_sum_bench.cpp: wilcox.test with conf.int = TRUE
# on the same values, at the sizes R manages. Run by hand:
# Rscript bench/kernels_rank_sum_timing.R
shape <- function(n, shift) exp(sin(0.37 * (1:n)) + 0.3 * cos(1.9 * (1:n)) * sin(0.01 * (1:n))) + shift
time <- function(label, expr, repeats = 1) {
  elapsed <- system.time(for (r in seq_len(repeats)) force(expr()))[["elapsed"]]
  cat(sprintf("%-44s %10.1f ms\n", label, 1000 * elapsed / repeats))
}
for (n in c(1000, 10000)) {
  x <- shape(n, -1)
  time(sprintf("one sample n = %d, exact = FALSE", n), function() wilcox.test(x, conf.int = TRUE, exact = FALSE))
  w <- NULL
  time(sprintf("one sample n = %d, Walsh averages sorted", n),
       function() { w <- outer(x, x, "+") / 2; sort(w[upper.tri(w, diag = TRUE)]) })
}
x <- shape(1000, 0); y <- shape(1001, 0.25)[-1]
time("two samples 1000 x 1000, exact = FALSE", function() wilcox.test(y, x, conf.int = TRUE, exact = FALSE))
time("two samples 1000 x 1000, differences sorted", function() sort(as.vector(outer(y, x, "-"))))
x <- shape(1e5, 0); y <- shape(1e5 + 1, 0.25)[-1]
time("two samples 10^5 x 10^5, exact = FALSE", function() wilcox.test(y, x, conf.int = TRUE, exact = FALSE))
x <- shape(1e6, -1)
time("one sample n = 10^6, exact = FALSE", function() wilcox.test(x, conf.int = TRUE, exact = FALSE))
