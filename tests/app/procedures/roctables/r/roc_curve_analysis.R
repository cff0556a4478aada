# The expected values of runs/roc_curve_analysis_run_test.cpp, printed as
# the C++ the test tables hold; also writes data/roc.csv.
#   Rscript roc_curve_analysis.R     (from this folder; needs r-cran-proc)
# Fixture k has the diagnostic values in column vk and the classification
# (1 positive, 0 negative) in ck; shorter fixtures leave their cells empty.
suppressMessages(library(pROC))
f <- function(x) sprintf("%.17g", x)
set.seed(561)
fx <- list(
  # ties across the groups
  list(pos = c(3, 4, 4, 5, 6, 6, 7, 8), neg = c(1, 2, 3, 3, 4, 5, 5, 6, 2)),
  # unequal sizes, no ties
  list(pos = round(rnorm(15, 60, 8), 2), neg = round(rnorm(40, 52, 8), 2)),
  # an area below 0.5: the positives lie lower
  list(pos = c(1.5, 2.5, 2.5, 4, 5.5, 3), neg = c(3, 4.5, 6, 7, 5.5, 8, 6.5)),
  # 2 + 2
  list(pos = c(2, 5), neg = c(1, 3)),
  # 300 + 200 with ties
  list(pos = round(rnorm(300, 55, 10)), neg = round(rnorm(200, 50, 10))))
nr <- max(sapply(fx, function(x) length(x$pos) + length(x$neg)))
cols <- list()
for (k in seq_along(fx)) {
  v <- c(fx[[k]]$pos, fx[[k]]$neg)
  cl <- c(rep(1, length(fx[[k]]$pos)), rep(0, length(fx[[k]]$neg)))
  cols[[paste0("v", k)]] <- c(format(v, trim = TRUE), rep("", nr - length(v)))
  cols[[paste0("c", k)]] <- c(as.character(cl), rep("", nr - length(v)))
}
write.csv(as.data.frame(cols), "data/roc.csv", row.names = FALSE, quote = FALSE)

# Hanley and McNeil's error with Q1 and Q2 counted from the data under the
# greater-than rule, ties weighing as the core weighs them.
hanley <- function(pos, neg) {
  n1 <- length(pos); n2 <- length(neg)
  a <- mean(outer(pos, neg, function(x, y) (x > y) + 0.5 * (x == y)))
  q1 <- sum(sapply(neg, function(y) { u <- sum(pos > y); t <- sum(pos == y); u^2 + u * t + t^2 / 3 })) / (n1^2 * n2)
  q2 <- sum(sapply(pos, function(x) { u <- sum(neg < x); t <- sum(neg == x); u^2 + u * t + t^2 / 3 })) / (n1 * n2^2)
  sqrt((a * (1 - a) + (n1 - 1) * (q1 - a^2) + (n2 - 1) * (q2 - a^2)) / (n1 * n2))
}
# The largest observed value below pROC's threshold (under the turned rule,
# "<=": the largest observed value at or below it).
crit <- function(t, all) max(all[all < t])
for (k in seq_along(fx)) {
  pos <- fx[[k]]$pos; neg <- fx[[k]]$neg
  a <- mean(outer(pos, neg, function(x, y) (x > y) + 0.5 * (x == y)))
  dir <- if (a < 0.5) ">" else "<"
  r <- roc(controls = neg, cases = pos, direction = dir, quiet = TRUE)
  se_d <- sqrt(var(r, method = "delong"))
  se_h <- hanley(pos, neg)
  auc <- as.numeric(auc(r))
  pd <- 2 * pnorm(-abs((auc - 0.5) / se_d)); ph <- 2 * pnorm(-abs((auc - 0.5) / se_h))
  b <- coords(r, "best", best.method = "youden", ret = c("threshold", "sensitivity", "specificity"),
              transpose = FALSE)
  b <- b[order(b$threshold), ][1, ]
  all <- sort(unique(c(pos, neg)))
  yc <- if (dir == "<") crit(b$threshold, all) else max(all[all <= b$threshold])
  # the cost criterion: C_FP 1, C_FN 2, C_TP 0, C_TN 0, the sample's prevalence
  prev <- length(pos) / (length(pos) + length(neg))
  cb <- coords(r, "best", best.method = "youden", best.weights = c(2, prev),
               ret = c("threshold", "sensitivity", "specificity"), transpose = FALSE)
  cb <- cb[order(cb$threshold), ][1, ]
  cc <- if (dir == "<") crit(cb$threshold, all) else max(all[all <= cb$threshold])
  cat(sprintf("    {%d, %d, %d, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s},\n", k, length(pos), length(neg),
              f(auc), f(se_d), f(se_h), f(pd), f(ph), f(b$sensitivity + b$specificity - 1), f(yc),
              f(100 * b$sensitivity), f(100 * b$specificity), f(cc), f(100 * cb$sensitivity), f(100 * cb$specificity)))
}

# The report of fixture 1 (prevalence from the sample, C_FP 1, C_FN 2):
# the exact interval of the area, and every criterion row (all points
# listed) from coords(r, "all"), binom.test, the log intervals of the
# likelihood ratios (Simel, Samsa and Matchar 1991), the predictive values
# and the expected cost. M marks a cell the page leaves empty.
pos <- fx[[1]]$pos; neg <- fx[[1]]$neg
r <- roc(controls = neg, cases = pos, direction = "<", quiet = TRUE)
n <- length(pos) + length(neg); x <- as.numeric(auc(r)) * n
cat(sprintf("// area interval %s %s\n", f(qbeta(0.025, x, n - x + 1)), f(qbeta(0.975, x + 1, n - x))))
co <- coords(r, "all", ret = c("threshold", "sensitivity", "specificity"), transpose = FALSE)
all <- sort(unique(c(pos, neg))); P <- length(pos) / n
m <- function(v) if (is.na(v) || !is.finite(v)) "M" else f(v)
for (i in seq_len(nrow(co))) {
  t <- co$threshold[i]; se <- co$sensitivity[i]; sp <- co$specificity[i]
  c <- if (t == -Inf) "B" else if (t == Inf) f(max(all)) else f(max(all[all < t]))
  tp <- round(se * length(pos)); fn <- length(pos) - tp; tn <- round(sp * length(neg)); fp <- length(neg) - tn
  bs <- binom.test(tp, length(pos))$conf.int; bp <- binom.test(tn, length(neg))$conf.int
  plr <- if (sp < 1) se / (1 - sp) else NA; nlr <- if (sp > 0) (1 - se) / sp else NA
  s1 <- if (tp > 0 && fp > 0) sqrt(1/tp - 1/(tp+fn) + 1/fp - 1/(fp+tn)) else NA
  s2 <- if (tn > 0 && fn > 0) sqrt(1/fn - 1/(tp+fn) + 1/tn - 1/(fp+tn)) else NA
  ppv <- se * P / (se * P + (1 - sp) * (1 - P)); npv <- sp * (1 - P) / (sp * (1 - P) + (1 - se) * P)
  cost <- 1 * (1 - P) * (1 - sp) + 2 * P * (1 - se)
  cat(sprintf("{\"%s\", %s, %s, %s, %s, %s, %s, \"%s\", \"%s\", \"%s\", \"%s\", \"%s\", \"%s\", \"%s\", \"%s\", %s},\n", c,
    f(se), f(bs[1]), f(bs[2]), f(sp), f(bp[1]), f(bp[2]), m(plr), m(plr * exp(-1.96 * s1)), m(plr * exp(1.96 * s1)),
    m(nlr), m(nlr * exp(-1.96 * s2)), m(nlr * exp(1.96 * s2)), m(ppv), m(npv), f(cost)))
}
