# The expected numbers of tests/app/procedures/distplots/passing_bablok_test.cpp
# and runs/passing_bablok_run_test.cpp, in base R (no Debian package has the
# method of Passing and Bablok, J. Clin. Chem. Clin. Biochem. 1983, so it is
# written out here). Run by hand from this folder:
#   Rscript passing_bablok.R
# Every number is printed with %.17g; the tests paste them with the call above.
f <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
big <- .Machine$double.xmax

# The pairwise slopes with their rules: identical points skipped, equal x
# giving +-the largest double, slopes of -1 dropped, slopes below -1 counted
# in N but not kept; the reverse slopes only counted.
slopes <- function(x, y, single = FALSE) {
  n <- length(x)
  ij <- which(upper.tri(matrix(0, n, n)), arr.ind = TRUE)
  i <- ij[, 1]; j <- ij[, 2]
  keep <- !(x[i] == x[j] & y[i] == y[j]); i <- i[keep]; j <- j[keep]
  s <- ifelse(x[i] == x[j], ifelse(y[i] > y[j], big, -big), (y[i] - y[j]) / (x[i] - x[j]))
  r <- ifelse(y[i] == y[j], ifelse(x[i] > x[j], big, -big), (x[i] - x[j]) / (y[i] - y[j]))
  S <- s[s > -1]
  if (single) S <- readBin(writeBin(S, raw(), size = 4), "double", size = 4, n = length(S))
  list(S = sort(S), N = sum(s != -1), N2 = sum(r != -1), C2 = sum(r > -1))
}

# The Kolmogorov series of the program's cusum P.
ksp <- function(d, n) {
  lambda <- (sqrt(n) + 0.12 + 0.11 / sqrt(n)) * d
  s <- 0; fac <- 2; prev <- 0
  for (j in 1:100) {
    term <- fac * exp(-2 * lambda^2 * j^2); s <- s + term
    if (abs(term) <= 0.001 * prev || abs(term) <= 1e-8 * s) return(s)
    fac <- -fac; prev <- abs(term)
  }
  1
}

pb <- function(x, y, perpendicular = FALSE, single = FALSE, estimateOnly = FALSE) {
  n <- length(x); sl <- slopes(x, y, single); S <- sl$S; N <- sl$N; K <- length(S)
  out <- list(N = N, stored = K, computable = FALSE)
  if (N <= 2) return(out)
  if (floor(N / 2) >= K || floor(sl$N2 / 2) > sl$C2) return(out)
  b <- if (N %% 2 == 1) S[(N + 1) / 2] else (S[N / 2] + S[N / 2 + 1]) / 2
  a <- quantile(y - b * x, 0.5, type = 5, names = FALSE)
  out$computable <- TRUE; out$a <- a; out$b <- b
  if (estimateOnly) return(out)
  C <- 1.96 * sqrt(n * (n - 1) * (2 * n + 5) / 18)
  M1 <- trunc((N - C) / 2 + 0.5); M2 <- N - M1 + 1
  bl <- if (M1 >= 1 && M1 <= K) S[M1] else NA
  bu <- if (M2 >= 1 && M2 <= K) S[M2] else NA
  out$bl <- bl; out$bu <- bu
  out$au <- if (is.na(bl)) NA else quantile(y - bl * x, 0.5, type = 5, names = FALSE)
  out$al <- if (is.na(bu)) NA else quantile(y - bu * x, 0.5, type = 5, names = FALSE)
  line <- a + b * x
  above <- sum(y > line); below <- sum(y < line)
  out$linearityP <- NA
  if (above > 0 && below > 0) {
    score <- ifelse(y > line, sqrt(below / above), ifelse(y < line, -sqrt(above / below), 0))
    t <- if (b == 0) x else (y + x / b - a) / sqrt(1 + 1 / b^2)
    cs <- cumsum(score[order(t)])
    out$linearityP <- ksp(max(abs(cs)) / (above + below), above + below)
  }
  res <- y - line
  if (perpendicular) res <- res / sqrt(1 + b^2)
  out$residualSd <- sqrt(sum(res^2) / (n - 2))
  out
}

show <- function(name, x, y, ...) {
  r <- pb(x, y, ...)
  cat("#", name, "\n")
  cat("summary x (min, max, mean, median, sd, sem):", f(c(min(x), max(x), mean(x), median(x), sd(x), sd(x) / sqrt(length(x)))), "\n")
  cat("summary y:", f(c(min(y), max(y), mean(y), median(y), sd(y), sd(y) / sqrt(length(y)))), "\n")
  cat("N, stored:", r$N, r$stored, " computable:", r$computable, "\n")
  if (r$computable)
    cat("a, b, al, au, bl, bu, residualSd, linearityP:",
        f(c(r$a, r$b, r$al, r$au, r$bl, r$bu, r$residualSd, r$linearityP)), "\n")
  if (length(x) > 3) {
    ct <- suppressWarnings(cor.test(x, y, method = "spearman", exact = FALSE))
    rho <- unname(ct$estimate)
    z <- atanh(rho); h <- 1.96 / sqrt(length(x) - 3)
    cat("spearman rho, P, low, high:", f(c(rho, ct$p.value, tanh(z - h), tanh(z + h))), "\n")
  }
  invisible(r)
}

x40 <- c(32.1, 10.8, 24.7, 18.7, 34.5, 75.7, 52.6, 29.9, 80.4, 81.9, 84.9, 35.5, 78.5, 23.9, 47.8, 39.6, 72.8, 20.3,
         57.5, 13.7, 48.5, 50.3, 74.1, 95.5, 53.0, 39.4, 42.1, 43.9, 47.4, 39.5, 81.6, 97.0, 51.4, 32.1, 26.7, 91.3,
         23.2, 99.8, 42.1, 75.4)
y40 <- c(30.1, 17.6, 30.1, 21.5, 27.8, 68.8, 44.4, 26.8, 80.0, 85.7, 89.7, 39.6, 73.5, 16.8, 46.4, 39.3, 69.9, 19.8,
         63.7, 10.1, 44.8, 50.3, 77.1, 91.7, 51.2, 39.7, 42.9, 40.6, 40.2, 36.5, 83.7, 98.7, 58.8, 35.1, 28.0, 100.2,
         24.7, 98.2, 37.3, 77.2)
show("noise40", x40, y40)
show("noise40 perpendicular", x40, y40, perpendicular = TRUE)
show("identity", 1:10, 1:10)
xt <- c(1, 2, 2, 3, 4, 4, 5, 6, 6, 7); yt <- c(1.2, 1.9, 2.4, 3.0, 3.8, 4.1, 5.2, 5.9, 5.9, 7.1)
show("ties", xt, yt)
xe <- c(1, 1, 2, 2, 3, 3, 4, 4); ye <- c(1, 1.5, 2.2, 1.8, 3.1, 2.9, 4.2, 3.6)
show("equal x", xe, ye)
xm <- c(1, 2, 3, 4, 5, 6); ym <- c(6, 5, 3.2, 4.1, 5.3, 6.2)
show("slope -1", xm, ym)
xb <- c(1, 2, 3, 4, 5, 6, 7, 8); yb <- c(9, 1.5, 3.2, 3.9, 5.2, 5.8, 7.1, 8.2)
show("below -1", xb, yb)
show("N = 4", c(0, 1, 3, 4), c(4, 2, 0, 0))
show("n = 3", c(1, 2, 4), c(1.5, 2.1, 4.4))
xs <- 1e9 + c(0.1, 0.2, 0.3, 0.4, 0.5, 0.6); show("far from zero", xs, xs)
xs <- 1e6 + c(1.1, 1.2, 1.3, 1.4, 1.5); show("far from zero 2", xs, xs)

# The single-precision store: n = 2000 from a formula both sides evaluate
# alike, the slopes rounded to single precision.
i <- 1:2000
xf <- i + ((i * 37) %% 101) / 100
yf <- 0.9 * xf + ((i * 53) %% 97) / 10
rf <- pb(xf, yf, single = TRUE)
cat("# single store n = 2000\nN, stored:", rf$N, rf$stored, "\n")
cat("a, b, al, au, bl, bu, residualSd, linearityP:", f(c(rf$a, rf$b, rf$al, rf$au, rf$bl, rf$bu, rf$residualSd, rf$linearityP)), "\n")

# The bootstrap: the first 12 pairs of x40, 100 replications, the resamples
# at the indexes seed 978 draws (passing_bablok_bootstrap_indexes.txt,
# 1-based), percentile limits by quantile type 5 of the counted replicates,
# the predictions at X = 0, -10, 30 and 75.
if (file.exists("passing_bablok_bootstrap_indexes.txt")) {
  idx <- as.matrix(read.table("passing_bablok_bootstrap_indexes.txt", comment.char = "#"))
  xb12 <- x40[1:12]; yb12 <- y40[1:12]; px <- c(0, -10, 30, 75)
  A <- c(); B <- c(); P <- matrix(nrow = 0, ncol = 4)
  for (k in 1:nrow(idx)) {
    r <- pb(xb12[idx[k, ]], yb12[idx[k, ]], estimateOnly = TRUE)
    if (r$computable) { A <- c(A, r$a); B <- c(B, r$b); P <- rbind(P, r$a + r$b * px) }
  }
  q <- function(v) quantile(v, c(0.025, 0.975), type = 5, names = FALSE)
  cat("# bootstrap 12 pairs, 100 replications, seed 978\ncounted:", length(A), "\n")
  cat("a limits:", f(q(A)), "\nb limits:", f(q(B)), "\n")
  for (t in 1:4) cat("prediction at", px[t], ":", f(q(P[, t])), "\n")
  show("bootstrap sample", xb12, yb12)
}
