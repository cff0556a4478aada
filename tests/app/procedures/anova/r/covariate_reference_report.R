# The expected cells of the covariate reference interval's report
# (runs/covariate_reference_report_test.cpp): the models of
# covariate_reference_interval.R (its functions are sourced), the z-scores'
# extremes, skewness and kurtosis with their tests as the summary
# statistics report computes them (D'Agostino 1970; Anscombe and Glynn
# 1983, summary_statistics_report.R), the coefficient tables' P as
# 2 * pt(-abs(t), df), and the outlier tests of the transformed values:
# Reed's gaps against a third of the range, Tukey's fences
# quantile(type = 5) -+ 1.5 IQR taken back to the measurement's scale.
# Run: Rscript covariate_reference_report.R (needs r-cran-car).
here <- dirname(sub("--file=", "", grep("--file=", commandArgs(), value = TRUE)))
src <- readLines(file.path(here, "covariate_reference_interval.R"))
eval(parse(text = src[1:grep("^run <- function", src) - 1]))
eval(parse(text = src[grep("^xa <- ", src):(grep("^run\\(\"defaults\"", src) - 1)]))
options(digits = 17)
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
shape <- function(x) {
  n <- length(x); m <- mean(x); s <- sd(x); d <- x - m
  G1 <- n / ((n - 1) * (n - 2)) * sum(d^3) / s^3
  G2 <- n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * sum(d^4) / s^4 - 3 * (n - 1)^2 / ((n - 2) * (n - 3))
  g1 <- G1 * (n - 2) / sqrt(n * (n - 1)); Y <- g1 * sqrt((n + 1) * (n + 3) / (6 * (n - 2)))
  b2 <- 3 * (n^2 + 27 * n - 70) * (n + 1) * (n + 3) / ((n - 2) * (n + 5) * (n + 7) * (n + 9))
  W2 <- sqrt(2 * (b2 - 1)) - 1; delta <- 1 / sqrt(log(sqrt(W2))); alpha <- sqrt(2 / (W2 - 1))
  zs <- delta * asinh(Y / alpha)
  xk <- G2 * (n - 2) * (n - 3) / ((n + 1) * (n - 1) * sqrt(24 * n * (n - 2) * (n - 3) / ((n + 1)^2 * (n + 3) * (n + 5))))
  sb <- 6 * (n^2 - 5 * n + 2) / ((n + 7) * (n + 9)) * sqrt(6 * (n + 3) * (n + 5) / (n * (n - 2) * (n - 3)))
  A <- 6 + (8 / sb) * (2 / sb + sqrt(1 + 4 / sb^2))
  zk <- ((1 - 2 / (9 * A)) - ((1 - 2 / A) / (1 + xk * sqrt(2 / (A - 4))))^(1/3)) / sqrt(2 / (9 * A))
  c(G1, 2 * pnorm(-abs(zs)), G2, 2 * pnorm(-abs(zk)))
}
report <- function(label, x, y, meanset, sdset, transform = identity, back = identity) {
  ty <- transform(y)
  M <- two_stage(meanset, sdset, x, ty)
  e <- abs(ty - fitted(M$fit)) * 1.2533141373155
  S <- two_stage(sdset, sdset, x, e)
  cat("--", label, "\n")
  for (m in list(M, S)) {
    s <- summary(m$fit); df <- s$df[2]
    cat("coef", f(coef(m$fit)), "\nse", f(s$coefficients[-1, 2]), "\nt", f(s$coefficients[-1, 3]),
        "\nP 2*pt(-abs(t), df)", f(2 * pt(-abs(s$coefficients[-1, 3]), df)), "\n")
  }
  z <- (ty - fitted(M$fit)) / fitted(S$fit)
  cat("z of the smallest and largest measurement", f(z[c(which.min(y), which.max(y))]), "\n")
  cat("z min max", f(range(z)), "\n")
  cat("z G1 P G2 P", f(shape(z)), "\n")
  # The outlier tests of the transformed values (ranked by the raw ones).
  o <- order(y); t <- ty[o]; n <- length(t); R <- abs(t[n] - t[1])
  cat("Reed low high", abs(t[2] - t[1]) / R > 1 / 3, abs(t[n] - t[n - 1]) / R > 1 / 3, "\n")
  q <- quantile(ty, c(0.25, 0.75), type = 5, names = FALSE); iqr <- q[2] - q[1]
  fences <- sort(back(c(q[1] - 1.5 * iqr, q[2] + 1.5 * iqr)))
  cat("Tukey fences", f(fences), "outside", f(sort(y[y < fences[1] | y > fences[2]])), "rows",
      which(y < fences[1] | y > fences[2]), "\n")
}
report("defaults", xa, ya, 0xE0, 0x60)
report("log", xa, ya, 0x30, 0x20, log10, function(v) 10^v)
report("power -0.5", xa, ya, 0x60, 0x20, function(y) y^-0.5, function(v) v^(1 / -0.5))
# Sheet A with two values moved out: row 3 down to 1.2, row 39 up to 14.
yo <- ya; yo[3] <- 1.2; yo[39] <- 14
report("outliers", xa, yo, 0xE0, 0x60)
report("outliers, power -0.5", xa, yo, 0x60, 0x20, function(y) y^-0.5, function(v) v^(1 / -0.5))
