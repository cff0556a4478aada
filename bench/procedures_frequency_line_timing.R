# The peer of procedures_frequency_line_bench.cpp: R counting the same
# 10^6 cases of a 200 x 100 table, x = ((1:n) * 7919) %% 1000003 %% 200 + 1
# and y = ((1:n) * 104729) %% 1000003 %% 100 + 1, and testing it:
# table(x, y), chisq.test(t, correct = FALSE), and the three tables of
# percentages the report shows; then the weighted kappa of a 100 x 100
# table (quadratic weights, psych::cohen.kappa, Debian r-cran-psych) and
# relative risk, odds ratio and NNT of a 2 x 2 table, each on 10^6 cases of
# a = ((1:n) * 7919) %% 1000003 %% m + 1 and b = ((1:n) * 104729) %% 1000003
# %% m + 1. Run by hand:
# Rscript bench/procedures_frequency_line_timing.R
n <- 1e6
x <- ((1:n) * 7919) %% 1000003 %% 200 + 1
y <- ((1:n) * 104729) %% 1000003 %% 100 + 1
line <- function(x, y) {
  t <- table(x, y)
  list(chisq.test(t, correct = FALSE), prop.table(t, 1), prop.table(t, 2), prop.table(t), addmargins(t))
}
repeats <- 5
elapsed <- system.time(for (k in seq_len(repeats)) out <- line(x, y))[["elapsed"]]
cat(sprintf("chi-squared test line %8.1f ms\n", 1000 * elapsed / repeats))

suppressMessages(library(psych))
pair <- function(m) list(a = ((1:n) * 7919) %% 1000003 %% m + 1, b = ((1:n) * 104729) %% 1000003 %% m + 1)
d <- pair(100)
W <- 1 - (abs(outer(1:100, 1:100, "-")) / 99)^2
kappa.line <- function(a, b) cohen.kappa(table(a, b), w = W)
elapsed <- system.time(for (k in seq_len(repeats)) out <- kappa.line(d$a, d$b))[["elapsed"]]
cat(sprintf("weighted kappa line %8.1f ms\n", 1000 * elapsed / repeats))
d <- pair(2)
risk.line <- function(a, b) {
  t <- table(a, b)
  one <- function(A, B, C, D) {
    n1 <- A + B; n2 <- C + D; p1 <- A / n1; p2 <- C / n2; rr <- p1 / p2
    se <- sqrt(1 / A - 1 / n1 + 1 / C - 1 / n2); or <- A * D / (B * C); so <- sqrt(1 / A + 1 / B + 1 / C + 1 / D)
    sd <- sqrt(p1 * (1 - p1) / n1 + p2 * (1 - p2) / n2)
    list(rr, exp(log(rr) + c(-1, 1) * 1.96 * se), 2 * pnorm(-abs(log(rr)) / se), 1 / (p2 - p1),
         1 / (p2 - p1 + c(-1, 1) * 1.96 * sd), or, exp(log(or) + c(-1, 1) * 1.96 * so), 2 * pnorm(-abs(log(or)) / so))
  }
  list(t, prop.table(t, 1), prop.table(t, 2), prop.table(t), addmargins(t),
       one(t[1, 2], t[1, 1], t[2, 2], t[2, 1]), one(t[2, 2], t[2, 1], t[1, 2], t[1, 1]))
}
elapsed <- system.time(for (k in seq_len(repeats)) out <- risk.line(d$a, d$b))[["elapsed"]]
cat(sprintf("relative risk line %8.1f ms\n", 1000 * elapsed / repeats))
