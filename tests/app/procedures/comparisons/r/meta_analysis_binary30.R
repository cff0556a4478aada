# Thirty heterogeneous two-group studies (../data/meta_binary30.csv,
# written here) and the pooled figures of the three binary kinds, as in
# meta_analysis_binary.R. Run by hand: Rscript meta_analysis_binary30.R
suppressMessages(library(metafor))
p <- function(...) cat(sprintf("%.17g", c(...)), "\n")
set.seed(170)
k <- 30
n1 <- sample(20:300, k); n2 <- sample(20:300, k)
p2 <- runif(k, 0.05, 0.4); p1 <- plogis(qlogis(p2) + rnorm(k, -0.4, 0.6))
e1 <- rbinom(k, n1, p1); e2 <- rbinom(k, n2, p2)
write.csv(data.frame(study = paste0("S", 1:k), n1, e1, n2, e2, keep = 1), "../data/meta_binary30.csv",
          row.names = FALSE, quote = FALSE)
a <- e1; b <- n1 - e1; c <- e2; d <- n2 - e2
stopifnot(all(a > 0 & b > 0 & c > 0 & d > 0))
for (m in c("OR", "RR")) {
  es <- escalc(measure = m, ai = a, bi = b, ci = c, di = d)
  mh <- rma.mh(ai = a, bi = b, ci = c, di = d, measure = m)
  w <- 1 / es$vi; Q <- mh$QE
  t2 <- max(0, (Q - (k - 1)) / (sum(w) - sum(w^2) / sum(w)))
  re <- rma(es$yi, es$vi, tau2 = t2)
  cat(m, ": exp(MH), MH se, QE, tau2, exp(random), random se\n")
  p(exp(mh$b), mh$se, Q, t2, exp(re$b), re$se)
}
n1 <- a + b; n2 <- c + d; n <- n1 + n2
es <- escalc(measure = "RD", ai = a, bi = b, ci = c, di = d, add = 0)
W <- n1 * n2 / n; D <- (a * n2 - c * n1) / n; V <- (a * b * n2^3 + c * d * n1^3) / (n1 * n2 * n^2)
yF <- sum(D) / sum(W); w <- 1 / es$vi; Q <- sum(w * (es$yi - yF)^2)
t2 <- max(0, (Q - (k - 1)) / (sum(w) - sum(w^2) / sum(w)))
re <- rma(es$yi, es$vi, tau2 = t2)
cat("RD: MH, MH se, Q, tau2, random, random se\n")
p(yF, sqrt(sum(V) / sum(W)^2), Q, t2, re$b, re$se)
