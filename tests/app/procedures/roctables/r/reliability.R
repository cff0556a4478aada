# The expected values of tests/app/procedures/roctables/runs/reliability_run_test.cpp:
# Cochran's Q written out in base R, Cronbach's alpha by psych::alpha (Debian
# r-cran-psych) and the lower limit after Feldt. Run: Rscript reliability.R
options(digits = 17)
cq <- function(x) {
  k <- ncol(x); N <- sum(x); Tt <- colSums(x); R <- rowSums(x); n <- nrow(x)
  Q <- (k - 1) * (k * sum(Tt^2) - N^2) / (k * N - sum(R^2))
  P <- pchisq(Q, k - 1, lower.tail = FALSE)
  list(Q = Q, P = P, T = Tt, N = N, SR2 = sum(R^2), ST2 = sum(Tt^2),
       cd = function(alpha) abs(qnorm(alpha / (k * (k - 1) / 2) / 2)) * sqrt(2 * (k * N - sum(R^2)) / (n^2 * k * (k - 1))),
       p = Tt / n)
}
ex <- cbind(X = c(1,1,1,0), Y = c(1,0,1,0), Z = c(0,0,1,0))
r <- cq(ex); print(r[c("Q","P")])
# Sheet Q: four variables on 12 cases
A <- c(1,1,1,1,1,1,1,1,1,0,1,1)
B <- c(1,1,0,1,1,1,0,1,1,1,1,0)
C <- c(0,1,0,0,1,0,0,0,1,0,0,0)
D <- c(1,0,0,1,0,1,0,0,0,0,1,0)
q <- cbind(A,B,C,D); r <- cq(q); print(r[c("Q","P","T","N","SR2","ST2","p")]); print(r$cd(0.05)); print(r$cd(0.005))
print(outer(r$p, r$p, function(a,b) abs(a-b)) > r$cd(0.05))
print(outer(r$p, r$p, function(a,b) abs(a-b)) > r$cd(0.005))
library(psych)
al <- function(x, ...) { a <- suppressWarnings(psych::alpha(x, warnings = FALSE, ...)); print(a$total$raw_alpha); print(a$total$std.alpha); print(a$alpha.drop$raw_alpha); print(a$alpha.drop$std.alpha); a }
cat("two items\n"); al(data.frame(a = c(1,2,3), b = c(2,3,5)))
I1 <- c(3,4,2,5,4,3,5,2,4,3)
I2 <- c(2,2,3,1,2,3,1,4,2,2)
I3 <- c(3,2,4,1,2,4,2,5,3,3)
I4 <- c(1,2,3,2,1,3,1,4,2,2)
s4 <- data.frame(I1, I2, I3, I4)
cat("four items, no reversal\n"); a <- al(s4, check.keys = FALSE)
cat("four items, item 1 reversed\n"); a <- al(s4, keys = c("I1"))
n <- 10; k <- 4; print(1 - (1 - a$total$raw_alpha) * qf(0.95, n - 1, (k - 1) * (n - 1)))
print(1 - (1 - a$total$std.alpha) * qf(0.95, n - 1, (k - 1) * (n - 1)))
print(cor(s4)[1,])
J1 <- c(1,2,3,4,5,2,3,4)
J2 <- c(5,3,4,2,1,4,4,2)
J3 <- c(2,2,4,3,5,1,3,5)
s3 <- data.frame(J1, J2, J3); print(cor(s3)[1,])
cat("three items, item 2 reversed\n"); a <- al(s3, keys = c("J2"))
print(1 - (1 - a$total$raw_alpha) * qf(0.95, 7, 2 * 7)); print(1 - (1 - a$total$std.alpha) * qf(0.95, 7, 2 * 7))
# The cross-check of both Cochran fixtures by rstatix::cochran_qtest (Debian
# r-cran-rstatix): the example gives 3, df 2, P 0.22313016014842982; sheet Q
# 14.513513513513514, df 3, P 0.0022833164164571098, as written out above.
if (requireNamespace("rstatix", quietly = TRUE)) {
  long <- function(x) data.frame(id = factor(rep(seq_len(nrow(x)), ncol(x))),
                                 v = factor(rep(colnames(x), each = nrow(x))), y = as.vector(x))
  print(as.data.frame(rstatix::cochran_qtest(long(ex), y ~ v | id)), digits = 17)
  print(as.data.frame(rstatix::cochran_qtest(long(q), y ~ v | id)), digits = 17)
}
