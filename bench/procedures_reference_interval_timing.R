# The peer of procedures_reference_interval_bench.cpp: R on the same values,
# x = ((1:n) * 7919) %% 1000003 / 7 (SpreadValues). First 10^6 values:
# sort, mean, var and the twenty percentiles and the median by
# quantile(type = 5); then the biweight limits with 10,000 bootstrap
# resamples of the first 1,000 values, written out as the procedure
# computes them. Run by hand: Rscript bench/procedures_reference_interval_timing.R
spread <- function(n) ((1:n) * 7919) %% 1000003 / 7
p <- c(25, 75, 0.5, 99.5, 2.5, 97.5, 5, 95, 1, 99, 10, 90, 0.05, 0.1, 0.005, 0.01, 99.95, 99.9, 99.995, 99.99, 50)
x <- spread(1e6)
compute <- function() {
  s <- sort(x)
  list(mean(s), var(s), quantile(s, p / 100, type = 5, names = FALSE))
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
cat(sprintf("reference interval 10^6 %8.1f ms\n", 1000 * t1 / repeats))

biweight <- function(x, M, t) {
  mad <- median(abs(x - M)); S <- 3.7 * mad / 0.6745; T <- M
  repeat {
    u <- (x - T) / S; w <- ifelse(abs(u) < 1, (1 - u^2)^2, 0)
    Tn <- sum(w * x) / sum(w)
    if ((if (Tn != 0) abs(Tn - T) / abs(Tn) else abs(Tn - T) / S) < 1e-5) break
    T <- Tn
  }
  scale <- function(d, K) {
    u <- d / K; i <- abs(u) < 1
    A <- sum((1 - u[i]^2)^4 * u[i]^2); B <- sum((1 - 5 * u[i]^2) * (1 - u[i]^2))
    K * sqrt(length(x) * A / (B * max(B - 1, 1)))
  }
  s1 <- scale(x - M, 205.6 * mad / 0.6745); s2 <- scale(x - M, S); s3 <- scale(x - T, 3.7 * s2)
  c(T - t * sqrt(s1^2 + s3^2), T + t * sqrt(s1^2 + s3^2))
}
y <- spread(1000)
t <- qt(0.975, 999)
set.seed(978)
t2 <- system.time({
  limits <- biweight(y, quantile(y, 0.5, type = 5, names = FALSE), t)
  boot <- replicate(10000, { r <- y[sample.int(1000, 1000, replace = TRUE)]; biweight(r, median(r), t) })
  ci <- apply(boot, 1, quantile, c(0.05, 0.95), type = 5)
})[["elapsed"]]
cat(sprintf("robust bootstrap 10,000 x 1,000 %8.1f ms\n", 1000 * t2))
