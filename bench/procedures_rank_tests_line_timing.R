# The sheets of procedures_rank_tests_line_bench.cpp, timed in R for
# comparison: Rscript bench/procedures_rank_tests_line_timing.R
# kruskal.test on 10^6 values in 20 groups and on 10^5 values in 50,000
# groups of two (our line does the Jonckheere-Terpstra test besides, which
# base R has not), and friedman.test on 10^6 rows of 10 variables.
time <- function(label, expr, repeats = 3) {
  elapsed <- system.time(for (k in 1:repeats) eval.parent(substitute(expr)))[["elapsed"]]
  cat(sprintf("%-44s %9.1f ms\n", label, 1000 * elapsed / repeats))
}
n <- 1000000
y <- ((1:n) * 7919) %% 1000003 / 7
g <- factor((1:n) %% 20)
time("Kruskal-Wallis, 20 groups", kruskal.test(y, g))
n <- 100000
y <- ((1:n) * 7919) %% 1000003 / 7
g <- factor((1:n - 1) %/% 2)
time("Kruskal-Wallis, 50,000 groups", kruskal.test(y, g))
n <- 1000000
m <- sapply(1:10, function(j) ((1:n) * 7919 * j) %% 1000003 / 7)
time("Friedman, 10 variables", friedman.test(m), repeats = 1)
