# Expected values of normality_tests_test.cpp (run by hand: Rscript
# normality_tests.R; needs r-cran-nortest). The tests never run R.
library(nortest)
options(digits = 17)
a <- c(2.1, -0.4, 3.7, 1.2, 5.9, -1.8, 0.3)
b <- c(12, 15, 15, 9, 22, 18, 15, 11, 30, 14, 16, 13, 19, 21, 10, 17, 15, 25, 8, 12)
c3 <- c(1, 2, 4)
d <- c(3.1, 4.5, 2.2, 6.8, 5.0, 3.9, 4.1, 9.7)
e <- sin(1:1000) + 0.5 * cos(2.7 * (1:1000))
f <- round(10 + 2 * qnorm(ppoints(40)), 2)
for (nm in c("a", "b", "c3", "d", "e", "f")) {
  x <- get(nm)
  s <- shapiro.test(x)
  cat(nm, "n", length(x), "mean", mean(x), "sd", sd(x), "\n")
  cat("  SW W", s$statistic, "P", s$p.value, "\n")
  if (length(x) >= 5) {
    l <- lillie.test(x); cat("  KS D", l$statistic, "P", l$p.value, "\n")
    if (length(x) <= 5000) {
      # written out, with mean ranks for ties
      y <- qnorm((rank(x) - 0.375) / (length(x) + 0.25)); w <- cor(x, y)^2
      u <- log(length(x)); mu <- -1.2725 + 1.0521 * (log(u) - u); sg <- 1.0308 - 0.26758 * (log(u) + 2/u)
      cat("  SF W'", w, "P", pnorm((log(1 - w) - mu)/sg, lower.tail = FALSE), "\n")
      if (!any(duplicated(x))) { t <- sf.test(x); cat("  sf.test W", t$statistic, "P", t$p.value, "\n") }
    }
  }
}

pchisq(1.5^2 + 0.8^2, 2, lower.tail = FALSE); pchisq(2.9^2 + 1.1^2, 2, lower.tail = FALSE)

# The classes of the chi-squared normality test written out: 21 classes of
# width range/20 and the two tails, merged from the left, Yates'
# correction as chisq.test makes it.
classes <- function(x, yates = "r") {
  n <- length(x); mn <- min(x); mx <- max(x); m0 <- mean(x); s <- sd(x)
  w <- (mx - mn) / 20
  O <- numeric(23)
  for (v in x) { k <- trunc((v - mn) / w) + 1; O[k + 1] <- O[k + 1] + 1 }
  b <- mn; F <- pnorm((b - m0) / s); E <- numeric(23); E[1] <- n * F
  for (i in 1:21) { b <- b + w; G <- pnorm((b - m0) / s); E[i + 1] <- n * abs(G - F); F <- G }
  E[23] <- n * (1 - F)
  m <- 23; i <- 1
  while (i <= m) {
    th <- if (i == 1) 2 else 4
    while (i < m && E[i] < th) {
      E[i] <- E[i] + E[i + 1]; O[i] <- O[i] + O[i + 1]
      E <- E[-(i + 1)]; O <- O[-(i + 1)]; m <- m - 1
    }
    i <- i + 1
  }
  if (E[m] < 2) { E[m - 1] <- E[m - 1] + E[m]; O[m - 1] <- O[m - 1] + O[m]; m <- m - 1 }
  E <- E[1:m]; O <- O[1:m]
  dev <- abs(O - E)
  chi <- if (yates == "r") sum((dev - pmin(0.5, dev))^2 / E) else sum((dev - 0.5)^2 / E)
  df <- m - 3
  cat("classes", m, "df", df, "chi2", chi, "P", if (df > 0) pchisq(chi, df, lower.tail = FALSE) else NA, "\n")
  cat("  O", O, "\n  E", E, "\n")
}
classes(round(10 + 2 * qnorm(ppoints(25)), 1)); classes(round(10 + 2 * qnorm(ppoints(25)), 1), "old") # the fault: larger
classes(b); classes(e)
classes(c(0, 0, 0, 0, 0, 0, 0, 100)) # two classes: too few
