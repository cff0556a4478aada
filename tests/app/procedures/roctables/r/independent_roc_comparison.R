# The expected values of runs/independent_roc_comparison_run_test.cpp,
# printed as the C++ the test tables hold; also writes
# data/independent_roc.csv.
#   Rscript independent_roc_comparison.R     (from this folder; needs r-cran-proc)
# Column y is the diagnostic value, c the classification (1 positive, 0
# negative), g the group. Group 3's positives lie lower (its area is
# turned round); group 4 has 1 positive and 3 negatives; group 5 10 and 10.
suppressMessages(library(pROC))
f <- function(x) sprintf("%.17g", x)
set.seed(584)
fx <- list(
  list(g = 1, pos = c(5.1, 6.3, 7.2, 4.8, 6.3, 8.0), neg = c(3.2, 4.8, 5.0, 2.9, 4.1, 6.0, 3.8)),
  list(g = 2, pos = c(2.0, 3.5, 4.4, 5.9, 3.1), neg = c(1.2, 3.5, 2.2, 4.0, 2.8, 1.9)),
  list(g = 3, pos = c(1.0, 2.0, 1.5, 2.5), neg = c(3.0, 2.5, 1.8, 4.0)),
  list(g = 4, pos = c(4.5), neg = c(3.0, 5.0, 1.0)),
  list(g = 5, pos = round(rnorm(10, 12, 3), 1), neg = round(rnorm(10, 10, 3), 1)))
rows <- do.call(rbind, lapply(fx, function(x)
  data.frame(y = c(x$pos, x$neg), c = c(rep(1, length(x$pos)), rep(0, length(x$neg))), g = x$g)))
write.csv(rows, "../data/independent_roc.csv", row.names = FALSE, quote = FALSE)

hanley <- function(pos, neg) {
  n1 <- length(pos); n2 <- length(neg)
  a <- mean(outer(pos, neg, function(x, y) (x > y) + 0.5 * (x == y)))
  q1 <- sum(sapply(neg, function(y) { u <- sum(pos > y); t <- sum(pos == y); u^2 + u * t + t^2 / 3 })) / (n1^2 * n2)
  q2 <- sum(sapply(pos, function(x) { u <- sum(neg < x); t <- sum(neg == x); u^2 + u * t + t^2 / 3 })) / (n1 * n2^2)
  if (a < 0.5) return(hanley(neg, pos))
  sqrt((a * (1 - a) + (n1 - 1) * (q1 - a^2) + (n2 - 1) * (q2 - a^2)) / (n1 * n2))
}
res <- list()
cat("// group, n+, n-, area, DeLong SE, Hanley-McNeil SE, exact lower, exact upper\n")
for (k in seq_along(fx)) {
  pos <- fx[[k]]$pos; neg <- fx[[k]]$neg
  a <- mean(outer(pos, neg, function(x, y) (x > y) + 0.5 * (x == y)))
  dir <- if (a < 0.5) ">" else "<"
  r <- roc(controls = neg, cases = pos, direction = dir, quiet = TRUE)
  auc <- as.numeric(auc(r))
  sd <- if (length(pos) > 1) sqrt(var(r, method = "delong")) else NA
  sh <- hanley(pos, neg)
  n <- length(pos) + length(neg)
  ci <- c(qbeta(0.025, auc * n, n - auc * n + 1), qbeta(0.975, auc * n + 1, n - auc * n))
  res[[k]] <- list(r = r, auc = auc, sd = sd, sh = sh)
  cat(sprintf("{%d, %d, %d, %s, %s, %s, %s, %s},\n", fx[[k]]$g, length(pos), length(neg), f(auc), f(sd), f(sh),
              f(ci[1]), f(ci[2])))
}
cat("// pair i, j, d, DeLong z (roc.test) and 2 * pnorm(-z), Hanley-McNeil z and P\n")
for (i in 1:4) for (j in (i + 1):5) {
  d <- abs(res[[i]]$auc - res[[j]]$auc)
  zd <- NA; pd <- NA
  if (!is.na(res[[i]]$sd) && !is.na(res[[j]]$sd)) {
    t <- roc.test(res[[i]]$r, res[[j]]$r, method = "delong", paired = FALSE)
    # pROC's unpaired test refers its statistic to a t distribution; the
    # procedure refers the same z to the normal distribution.
    zd <- abs(as.numeric(t$statistic)); pd <- 2 * pnorm(-zd)
  }
  zh <- d / sqrt(res[[i]]$sh^2 + res[[j]]$sh^2)
  ph <- 2 * pnorm(-abs(zh))
  cat(sprintf("{%d, %d, %s, %s, %s, %s, %s},\n", i, j, f(d), f(zd), f(pd), f(zh), f(ph)))
}
# ciMethod 1 at area 0.98 and SE 0.02: 0.98 - 1.96 * 0.02 = 0.9408, the upper bound held at 1.
cat(f(0.98 - 1.96 * 0.02), "\n")
