# The sheets of procedures_reliability_line_bench.cpp, timed in R for
# comparison: Rscript bench/procedures_reliability_line_timing.R
# 10^6 cases x 24 variables: Cochran's Q written out in base R with pchisq,
# and psych::alpha (Debian r-cran-psych) on the numeric items.
time <- function(label, expr, repeats = 1) {
  elapsed <- system.time(for (k in 1:repeats) eval.parent(substitute(expr)))[["elapsed"]]
  cat(sprintf("%-55s %9.1f ms\n", label, 1000 * elapsed / repeats))
}
n <- 1000000
r <- ((1:n) * 7919) %% 1000003
B <- sapply(1:24, function(j) as.numeric(((r * (j + 3)) %% 11) < 5 + j %% 3))
X <- sapply(1:24, function(j) (r * j) %% 7 + (r %% (j + 2)))
cochran <- function(x) {
  k <- ncol(x); N <- sum(x); R <- rowSums(x)
  Q <- (k - 1) * (k * sum(colSums(x)^2) - N^2) / (k * N - sum(R^2))
  c(Q, pchisq(Q, k - 1, lower.tail = FALSE))
}
time("10^6 x 24: Cochran's Q in base R", cochran(B))
time("10^6 x 24: psych::alpha", suppressWarnings(psych::alpha(as.data.frame(X), warnings = FALSE)))
