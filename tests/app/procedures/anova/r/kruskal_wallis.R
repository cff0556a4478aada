# Expected values of the Kruskal-Wallis runs:
# Rscript kruskal_wallis.R
# Every number printed with 17 significant digits. Conover's and Dunn's
# comparisons are written out in base R as the report defines them, with
# the margin of each pair (|difference| over its critical difference,
# minus 1), which the fixtures keep away from 0.
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")

# Sheet K: rows in this order (g the factor, y the data, with ties).
g <- c(3, 1, 2, 4, 3, 1, 2, 4, 3, 1, 2, 4, 3, 1, 2, 4, 1, 2, 3, 2)
y <- c(19, 12, 15, 22, 20, 14, 17, 25, 21, 14, 18, 26, 22, 15, 18, 27, 16, 19, 24, 20)

report <- function(name, y, g, alpha, jonckheere = TRUE) {
  cat("==", name, "alpha", alpha, "\n")
  fg <- factor(g)
  k <- kruskal.test(y ~ fg)
  cat("kruskal.test(y ~ factor(g)): H corrected", f(k$statistic), "; df", f(k$parameter), "; P", f(k$p.value), "\n")
  r <- rank(y)
  N <- length(y); G <- nlevels(fg)
  ties <- table(y); tieSum <- sum(ties^3 - ties)
  Rs <- tapply(r, fg, sum); ns <- tapply(r, fg, length)
  H <- 12 * sum(Rs^2 / ns) / (N * (N + 1)) - 3 * (N + 1)
  Hc <- H / (1 - tieSum / (N^3 - N))
  cat("H from rank(y)", f(H), "; tie sum", f(tieSum), "; corrected", f(Hc), "\n")
  cat("levels", levels(fg), "\n")
  cat("tapply n", f(ns), "\n")
  cat("tapply min", f(tapply(y, fg, min)), "\n")
  cat("tapply max", f(tapply(y, fg, max)), "\n")
  for (q in c(.25, .5, .75)) cat("tapply quantile", q, "type 5", f(tapply(y, fg, quantile, q, type = 5)), "\n")
  mr <- tapply(r, fg, mean)
  cat("tapply(rank(y), g, mean)", f(mr), "\n")
  S2 <- N * (N + 1) / 12 * H / Hc
  tcrit <- qt(1 - alpha / 2, N - G)
  zcrit <- abs(qnorm(alpha / (G * (G - 1))))
  for (a in 1:G) for (b in 1:G) if (a < b) {
    d <- abs(mr[a] - mr[b]); inv <- 1 / ns[a] + 1 / ns[b]
    conover <- tcrit * sqrt(S2 * (N - 1 - Hc) / (N - G)) * sqrt(inv)
    dunn <- d / sqrt(S2 * inv)
    cat(sprintf("pair %d-%d: Conover differs %s (margin %.4f); Dunn differs %s (margin %.4f)\n", a, b,
                d > conover, d / conover - 1, dunn > zcrit, dunn / zcrit - 1))
  }
  if (jonckheere) {
    J <- 0
    for (a in 1:G) for (b in 1:G) if (a < b) {
      ya <- y[fg == levels(fg)[a]]; yb <- y[fg == levels(fg)[b]]
      J <- J + sum(outer(yb, ya, ">")) + 0.5 * sum(outer(yb, ya, "=="))
    }
    E <- (N^2 - sum(ns^2)) / 4
    SD <- sqrt((N^2 * (2 * N + 3) - sum(ns^2 * (2 * ns + 3))) / 72)
    z <- (J - E) / SD
    cat("Jonckheere J", f(J), "; E", f(E), "; SD", f(SD), "; z", f(z), "; 2 * pnorm(-abs(z))", f(2 * pnorm(-abs(z))), "\n")
  }
}

report("sheet K", y, g, 0.05)
report("sheet K", y, g, 0.005)
# The ties of the report's worked cases.
cat("rank(c(1, 2, 2, 3))", f(rank(c(1, 2, 2, 3))), "; tie sum", f(sum(table(c(1, 2, 2, 3))^3 - table(c(1, 2, 2, 3)))), "\n")
cat("rank(c(5, 5, 7))", f(rank(c(5, 5, 7))), "\n")
# Sheet W: three groups just short of significance (P 0.0516).
gw <- c(1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3)
yw <- c(7, 15, 9, 16, 6, 1, 31, 10, 25, 39, 28, 4, 36, 22, 23, 26, 8, 27)
report("sheet W", yw, gw, 0.05)
