# Expected cells of the meta-analysis report (tests/app/procedures/
# comparisons/runs/meta_analysis_report_test.cpp): the study table, the
# pooled rows and the heterogeneity table of the odds-ratio, relative-risk
# and risk-difference kinds on ../data/meta_binary.csv (filter keep = 1), and
# of 200 studies (../data/meta_binary200.csv, written here). Run by hand:
# Rscript meta_analysis_report.R
suppressMessages(library(metafor))
p <- function(...) cat(sprintf("%.17g", c(...)), "\n")

report <- function(d, measure) {
  cat("==", measure, nrow(d), "rows\n")
  a <- d$e1; b <- d$n1 - d$e1; c <- d$e2; dd <- d$n2 - d$e2
  keep <- !((a == 0 & c == 0) | (b == 0 & dd == 0))
  if (measure == "RD") keep <- rep(TRUE, length(a))
  if (measure == "RD") {
    es <- escalc(measure = "RD", ai = a, bi = b, ci = c, di = dd, add = 0)
    vc <- (a + .5) * (b + .5) / (a + b + 1)^3 + (c + .5) * (dd + .5) / (c + dd + 1)^3
    vi <- ifelse(es$vi == 0, vc, es$vi); yi <- es$yi; back <- identity
    n1 <- a + b; n2 <- c + dd; n <- n1 + n2
    W <- n1 * n2 / n; D <- (a * n2 - c * n1) / n
    V <- (a * b * n2^3 + c * dd * n1^3) / (n1 * n2 * n^2)
    yF <- sum(D) / sum(W); sF <- sqrt(sum(V) / sum(W)^2)
  } else {
    es <- escalc(measure = measure, ai = a, bi = b, ci = c, di = dd, add = 1/2, to = "only0", drop00 = TRUE)
    yi <- es$yi; vi <- es$vi; back <- exp
    z0 <- (a == 0 | b == 0 | c == 0 | dd == 0) & keep
    mh <- rma.mh(ai = (a + 0.5 * z0)[keep], bi = (b + 0.5 * z0)[keep], ci = (c + 0.5 * z0)[keep],
                 di = (dd + 0.5 * z0)[keep], measure = measure)
    yF <- as.numeric(mh$b); sF <- mh$se
  }
  w <- 1 / vi[keep]; k <- sum(keep)
  Q <- sum(w * (yi[keep] - yF)^2)
  t2 <- max(0, (Q - (k - 1)) / (sum(w) - sum(w^2) / sum(w)))
  ws <- 1 / (vi[keep] + t2); yR <- sum(ws * yi[keep]) / sum(ws); sR <- 1 / sqrt(sum(ws))
  cat("study: effect, lower, upper, fixed weight %, random weight % (NA: excluded)\n")
  j <- 0
  for (i in seq_along(a)) {
    if (!keep[i]) { cat("excluded\n"); next }
    j <- j + 1
    p(back(yi[i]), back(yi[i] - 1.96 * sqrt(vi[i])), back(yi[i] + 1.96 * sqrt(vi[i])),
      100 * w[j] / sum(w), 100 * ws[j] / sum(ws))
  }
  cat("fixed: estimate, lower, upper, z, P = 2 pnorm(-|z|)\n")
  p(back(yF), back(yF - 1.96 * sF), back(yF + 1.96 * sF), yF / sF, 2 * pnorm(-abs(yF / sF)))
  cat("random: estimate, lower, upper, z, P\n")
  p(back(yR), back(yR - 1.96 * sR), back(yR + 1.96 * sR), yR / sR, 2 * pnorm(-abs(yR / sR)))
  cat("Q, df, pchisq(Q, df, lower.tail = FALSE)\n")
  p(Q, k - 1, pchisq(Q, k - 1, lower.tail = FALSE))
  cat("count sums e1 n1 e2 n2 over every row\n"); p(sum(trunc(d$e1)), sum(trunc(d$n1)), sum(trunc(d$e2)), sum(trunc(d$n2)))
}

d <- read.csv("../data/meta_binary.csv", stringsAsFactors = FALSE)
d$e1 <- suppressWarnings(as.numeric(d$e1))
d <- d[!is.na(d$study) & d$study != "" & !is.na(d$e1) & d$keep == 1, ]
for (m in c("OR", "RR", "RD")) report(d, m)

# 200 studies: fixed seed, written as the fixture.
set.seed(20261229)
n1 <- sample(20:400, 200, TRUE); n2 <- sample(20:400, 200, TRUE)
e1 <- rbinom(200, n1, runif(200, 0.05, 0.4)); e2 <- rbinom(200, n2, runif(200, 0.05, 0.4))
big <- data.frame(study = sprintf("S%03d", 1:200), n1 = n1, e1 = e1, n2 = n2, e2 = e2)
write.csv(big, "../data/meta_binary200.csv", row.names = FALSE, quote = FALSE)
report(big, "OR")

# The cells of the 200-study page as R gives them, for the test to read:
# one line per study, then the two pooled rows; Q, its P and I^2 last.
a <- big$e1; b <- big$n1 - big$e1; c <- big$e2; dd <- big$n2 - big$e2
es <- escalc(measure = "OR", ai = a, bi = b, ci = c, di = dd, add = 1/2, to = "only0", drop00 = TRUE)
mh <- rma.mh(ai = a, bi = b, ci = c, di = dd, measure = "OR")
w <- 1 / es$vi; yF <- as.numeric(mh$b); sF <- mh$se; k <- nrow(big)
Q <- sum(w * (es$yi - yF)^2); t2 <- max(0, (Q - (k - 1)) / (sum(w) - sum(w^2) / sum(w)))
ws <- 1 / (es$vi + t2); yR <- sum(ws * es$yi) / sum(ws); sR <- 1 / sqrt(sum(ws))
I2 <- max(0, 100 * (Q - (k - 1)) / Q)
B <- 0.5 * (log(Q) - log(k - 1)) / (sqrt(2 * Q) - sqrt(2 * (k - 1) - 1))
L <- exp(0.5 * log(Q / (k - 1)) - 1.96 * B); U <- exp(0.5 * log(Q / (k - 1)) + 1.96 * B)
rows <- data.frame(
  effect = c(exp(es$yi), exp(yF), exp(yR)),
  lower = c(exp(es$yi - 1.96 * sqrt(es$vi)), exp(yF - 1.96 * sF), exp(yR - 1.96 * sR)),
  upper = c(exp(es$yi + 1.96 * sqrt(es$vi)), exp(yF + 1.96 * sF), exp(yR + 1.96 * sR)),
  z = c(rep(NA, k), yF / sF, yR / sR),
  p = c(rep(NA, k), 2 * pnorm(-abs(yF / sF)), 2 * pnorm(-abs(yR / sR))),
  fixed = c(100 * w / sum(w), 100, 100), random = c(100 * ws / sum(ws), 100, 100))
stopifnot(!any(a == 0 | b == 0 | c == 0 | dd == 0))
write.csv(format(rows, digits = 17), "../data/meta_binary200_expected.csv", row.names = FALSE, quote = FALSE)
cat("200: Q, P of Q, I2, lower, upper\n")
p(Q, pchisq(Q, k - 1, lower.tail = FALSE), I2, max(0, 100 * (L^2 - 1) / L^2), max(0, 100 * (U^2 - 1) / U^2))
