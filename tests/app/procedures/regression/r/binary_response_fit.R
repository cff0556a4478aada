# The expected numbers of binary_response_fit_test.cpp, run by hand:
#   Rscript tests/app/procedures/regression/r/binary_response_fit.R > /tmp/fit_tables.txt
# (R 4.2, r-cran-mass). Writes the fixtures into data/ (the outcome y first,
# then the columns) and prints the C++ rows of the test tables.
#
# Two oracles per fixture and link:
#  * `iterate()` is the fit written out in base R step by step as the
#    program does it: columns standardised (mean and sd, divisor n, two
#    passes about the mean), constant at its constant-only estimate, slopes
#    0, Newton-Raphson with the step 0.1, 0.2, ... 1.0, stop when two
#    successive -2 log likelihoods differ by at most 1e-7, standard errors
#    from the inverse information of the last pass, back to the raw scale.
#    Every number of the fit record is checked against it at 1e-10.
#  * glm(y ~ ., family = binomial(link), control = glm.control(epsilon =
#    1e-14, maxit = 100)): coefficients at 1e-7, standard errors at 1e-6
#    (logit), fit$null.deviance and deviance(fit) as the two -2 log
#    likelihoods at 1e-8; for the probit the standard errors of the
#    observed information at glm's estimates, written out below.
suppressMessages(library(MASS))
args <- commandArgs(trailingOnly = FALSE)
here <- dirname(normalizePath(sub("--file=", "", args[grep("--file=", args)])))
datadir <- file.path(here, "..", "data")

iterate <- function(X, y, probit) {
  n <- nrow(X); p <- ncol(X)
  means <- numeric(p); sds <- numeric(p)
  Z <- X
  for (j in seq_len(p)) {
    m <- sum(X[, j]) / n
    d <- X[, j] - m
    shift <- sum(d) / n
    m <- m + shift
    v <- max(0, sum(d * d) / n - shift * shift)
    means[j] <- m; sds[j] <- sqrt(v)
    Z[, j] <- (X[, j] - m) / sds[j]
  }
  Z <- cbind(1, Z)
  n1 <- sum(y == 1); n0 <- n - n1
  b <- c(if (probit) qnorm(n1 / (n0 + n1)) else log(n1 / n0), rep(0, p))
  prev <- 2e10; cur <- 1e10; it <- 0; first <- TRUE
  while (abs(prev - cur) > 1e-7) {
    prev <- cur
    eta <- as.vector(Z %*% b)
    if (!probit) {
      P <- plogis(eta); Q <- plogis(-eta)
      cur <- -2 * sum(ifelse(y == 1, plogis(eta, log.p = TRUE), plogis(-eta, log.p = TRUE)))
      s <- ifelse(y == 1, Q, -P); w <- P * Q
    } else {
      P <- pnorm(eta); P[P == 0] <- 1e-7; P[P == 1] <- 0.9999999; Q <- 1 - P
      cur <- -2 * sum(ifelse(y == 1, log(P), log(Q)))
      z <- 0.39894228040143265 * exp(-0.5 * eta^2); d <- y - P
      s <- d * z / (P * Q)
      w <- z^2 / (P * Q) - (z / Q - z / P - eta) * z * d / (P * Q)
    }
    if (first) { null <- cur; first <- FALSE }
    info <- crossprod(Z, Z * w)
    inv <- solve(info)
    stepv <- inv %*% crossprod(Z, s)
    it <- it + 1
    b <- b + min(1, it / 10) * as.vector(stepv)
  }
  coef <- numeric(p + 1); se <- numeric(p + 1)
  coef[-1] <- b[-1] / sds
  se[-1] <- sqrt(diag(inv)[-1]) / sds
  coef[1] <- b[1] - sum(coef[-1] * means)
  cvec <- c(1, -means / sds)
  se[1] <- sqrt(as.numeric(t(cvec) %*% inv %*% cvec))
  list(iterations = it, m2ll = cur, null = null, chi = null - cur, coef = coef, se = se,
       p = 2 * pnorm(-abs(coef / se)), means = c(0, means), sds = c(1, sds))
}

probitObservedSe <- function(X, y, b) {
  Z <- cbind(1, X); eta <- as.vector(Z %*% b)
  P <- pnorm(eta); Q <- pnorm(-eta); z <- dnorm(eta); d <- y - P
  w <- z^2 / (P * Q) - (z / Q - z / P - eta) * z * d / (P * Q)
  sqrt(diag(solve(crossprod(Z, Z * w))))
}

num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")

emit <- function(name, file, X, y) {
  X <- as.matrix(X)
  df <- data.frame(y = y, X)
  write.csv(df, file.path(datadir, file), row.names = FALSE, quote = FALSE)
  for (probit in c(FALSE, TRUE)) {
    link <- if (probit) "probit" else "logit"
    r <- iterate(X, y, probit)
    fit <- glm(y ~ ., data = df, family = binomial(link = link),
               control = glm.control(epsilon = 1e-14, maxit = 100))
    se <- if (probit) probitObservedSe(X, y, coef(fit)) else sqrt(diag(vcov(fit)))
    cat(sprintf("    // %s, %s: iterate(X, y, %s); glm(y ~ ., family = binomial(link = \"%s\"), control = glm.control(epsilon = 1e-14, maxit = 100))%s\n",
                name, link, probit, link, if (probit) ", probitObservedSe(X, y, coef(fit))" else ""))
    cat(sprintf("    {\"%s\", \"%s\", %s, %d,\n     %s, %s, %s,\n     {%s},\n     {%s},\n     {%s},\n     {%s},\n     {%s},\n     %s, %s,\n     {%s},\n     {%s}},\n",
                name, file, if (probit) "true" else "false", r$iterations,
                num(r$m2ll), num(r$null), num(r$chi), num(r$coef), num(r$se), num(r$p), num(r$means), num(r$sds),
                num(fit$null.deviance), num(deviance(fit)), num(coef(fit)), num(se)))
  }
}

cat("// --- fixtures ---\n")
# One column with ties and negative values, partly separating.
x1 <- c(-2.5, -1, -1, 0, 0.5, 1, 1, 2, 3, 3, 4, -0.5)
y1 <- c(0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0)
set.seed(141)
n2 <- 20
X2 <- cbind(a = round(rnorm(n2), 1), b = round(runif(n2, -3, 3), 1), c = sample(c(0, 1, 2), n2, TRUE))
y2 <- as.numeric(runif(n2) < plogis(0.3 + 0.8 * X2[, 1] - 0.4 * X2[, 2] + 0.2 * X2[, 3]))
n3 <- 40
X3 <- cbind(a = round(rnorm(n3, 10, 3), 2), b = round(rnorm(n3), 2), c = sample(0:1, n3, TRUE),
            d = round(runif(n3, -1, 1), 2), e = sample(1:4, n3, TRUE))
y3 <- as.numeric(runif(n3) < plogis(-1 + 0.1 * X3[, 1] + 0.7 * X3[, 2] - 0.5 * X3[, 3] + X3[, 4]))

bw <- birthwt[, c("low", "age", "lwt", "smoke", "ptl", "ht", "ui")]
n5 <- 5000
X5 <- cbind(u = round(rnorm(n5, 50, 10), 3), v = round(rexp(n5), 3), w = sample(0:3, n5, TRUE))
y5 <- as.numeric(runif(n5) < plogis(-3 + 0.05 * X5[, 1] + 0.3 * X5[, 2] - 0.2 * X5[, 3]))

cat("// --- tables ---\n")
emit("one column", "one_column.csv", cbind(x = x1), y1)
emit("three columns", "three_columns.csv", X2, y2)
emit("five columns", "five_columns.csv", X3, y3)
emit("birthwt", "birthwt.csv", as.matrix(bw[, -1]), bw$low)
emit("5000 cases", "logit5000.csv", X5, y5)
