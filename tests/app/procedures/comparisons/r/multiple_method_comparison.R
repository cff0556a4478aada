# The expected values of runs/multiple_method_comparison_run_test.cpp,
# printed as the C++ the test table holds; also writes data/methods.csv.
#   Rscript multiple_method_comparison.R     (from this folder's parent)
# For each kind, filter and compared method, d over the rows where the
# reference and the method have values:
#   mean(d), sd(d), t.test(d)$conf.int,
#   limits mean(d) + c(-1, 1) * 1.96 * sd(d) and their intervals
#   limit + c(-1, 1) * qt(0.975, n - 1) * sd(d) * sqrt(3.8416 / (2 * (n - 1)) + 1 / n),
#   coef(lm(d ~ r)), confint(lm(d ~ r)), summary(lm(d ~ r))$coefficients["r", "Pr(>|t|)"],
#   e = 100 * abs((r - x) / r): quantile(e, c(0.5, 0.95), type = 5) and the
#   intervals x[r], x[s] of the order statistics, a = 0.025,
#   r = max(k[pbinom(k, n, q) <= a]) + 1, s = min(k[1 - pbinom(k - 1, n, q) <= a]).
f <- function(x) if (is.na(x)) "kMissingReal" else sprintf("%.17g", x)
set.seed(178)
n <- 40
ref <- round(runif(n, 20, 120), 1)
a <- round(ref * 1.02 + rnorm(n, 0, 2), 1)
b <- round(ref + 3 + rnorm(n, 0, 3), 1)
cc <- round(0.95 * ref + rnorm(n, 0, 4), 1)
age <- sample(20:70, n, replace = TRUE)
b[c(4, 11, 19, 27, 33)] <- NA
ref[c(8, 22)] <- NA
out <- data.frame(REF = ref, A = a, B = b, C = cc, AGE = age)
out$B <- ifelse(is.na(out$B), "", as.character(out$B))
out$REF <- ifelse(is.na(out$REF), "", as.character(out$REF))
write.csv(out, "data/methods.csv", row.names = FALSE, quote = FALSE, na = "")
d <- read.csv("data/methods.csv", na.strings = "")

ranks <- function(n, q) {
  k <- 0:n
  lo <- k[pbinom(k, n, q) <= 0.025]
  hi <- k[1 - pbinom(k - 1, n, q) <= 0.025]
  if (length(lo) == 0 || length(hi) == 0) return(c(NA, NA))
  r <- max(lo) + 1; s <- min(hi)
  if (r < 1 || s > n) return(c(NA, NA))
  c(r, s)
}
pct <- function(e, p) {
  n <- length(e); e <- sort(e)
  rank <- p * n + 0.5
  v <- if (rank < 1 || rank > n) NA else quantile(e, p, type = 5)
  rs <- ranks(n, p)
  ci <- if (is.na(v) || is.na(rs[1])) c(NA, NA) else c(e[rs[1]], e[rs[2]])
  c(v, ci)
}
one <- function(kind, filter, m) {
  s <- d[!is.na(d$REF) & filter(d), ]
  s <- s[!is.na(s[[m]]), ]
  r <- s$REF; x <- s[[m]]
  dd <- switch(kind, x - r, 100 * (x - r) / r, x / r)
  nn <- length(dd)
  sdv <- sd(dd); mn <- mean(dd)
  ci <- t.test(dd)$conf.int
  lim <- mn + c(-1, 1) * 1.96 * sdv
  h <- qt(0.975, nn - 1) * sdv * sqrt(3.8416 / (2 * (nn - 1)) + 1 / nn)
  fit <- lm(dd ~ r)
  cf <- coef(fit); ci2 <- confint(fit)
  p <- summary(fit)$coefficients["r", "Pr(>|t|)"]
  e <- 100 * abs((r - x) / r)
  md <- pct(e, 0.5); p95 <- pct(e, 0.95)
  v <- c(mn, sdv, ci[1], ci[2], lim[1], lim[2], lim[1] - h, lim[1] + h, lim[2] - h, lim[2] + h,
         cf[1], ci2[1, 1], ci2[1, 2], cf[2], ci2[2, 1], ci2[2, 2], p, md, p95)
  cat(sprintf("        {%d, u\"%s\", %d, {%s}},\n", kind, attr(filter, "text"), nn,
              paste(sapply(v, f), collapse = ", ")))
}
all <- function(d) rep(TRUE, nrow(d)); attr(all, "text") <- ""
young <- function(d) !is.na(d$AGE) & d$AGE < 40; attr(young, "text") <- "AGE<40"
cat("    // kind, filter, n, {mean, sd, mean CI, lower, upper, lower CI, upper CI,\n")
cat("    //  intercept, its CI, slope, its CI, P of slope, median error, its CI, P95 error, its CI}\n")
for (kind in 1:3) for (flt in list(all, young)) for (m in c("A", "B", "C")) {
  cat(sprintf("        // kind %d, filter '%s', method %s\n", kind, attr(flt, "text"), m))
  one(kind, flt, m)
}
# The SD of differences far larger than their spread: sd(c(1e9 + 0.1, 1e9 + 0.2, 1e9 + 0.3)).
cat("// big: ", f(sd(c(1e9 + 0.1, 1e9 + 0.2, 1e9 + 0.3))), f(mean(c(1e9 + 0.1, 1e9 + 0.2, 1e9 + 0.3))), "\n")
