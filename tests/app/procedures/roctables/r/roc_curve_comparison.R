# Expected values of the comparison of ROC curves tests
# (tests/app/procedures/roctables/runs/roc_curve_comparison_run_test.cpp).
# R 4.2 with pROC 1.18. The fixture: 14 usable rows (7 positives, 7
# negatives, interleaved); x1 and x5 are the same variable, x3 is a
# variable whose lower values mean positive (its curve is turned, pROC's
# direction ">"). Two more rows of the worksheet are dropped for every
# variable: one with a text in x2, one with x1 empty.
library(pROC)
options(digits = 17)
g  <- c(1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0)
x1 <- c(5, 3, 7, 5, 7, 6, 9, 4, 6, 7, 8, 2, 6, 5)
x2 <- c(2.1, 2.0, 3.5, 2.9, 3.3, 1.5, 4.0, 3.3, 2.8, 2.2, 3.1, 1.8, 2.5, 2.6)
x3 <- c(1, 4, 3, 2, 2, 5, 4, 6, 1, 3, 2, 5, 5, 4)
pos <- g == 1
neg <- g == 0
curve <- function(x, dir) roc(controls = x[neg], cases = x[pos], direction = dir, quiet = TRUE)
r1 <- curve(x1, "<"); r2 <- curve(x2, "<"); r3 <- curve(x3, ">"); r5 <- curve(x1, "<")
for (r in list(r1, r2, r3)) print(c(auc = as.numeric(auc(r)), se = sqrt(var(r, method = "delong"))))
pair <- function(a, b) {
    se <- sqrt(var(a) + var(b) - 2 * pROC::cov(a, b, method = "delong"))
    t <- roc.test(a, b, method = "delong", paired = TRUE)
    d <- abs(as.numeric(auc(a)) - as.numeric(auc(b)))
    print(c(d = d, se = se, z = abs(as.numeric(t$statistic)), p = t$p.value,
            p_from_z = 2 * pnorm(-abs(d / se)), low = d - 1.96 * se, high = d + 1.96 * se))
}
pair(r1, r2); pair(r1, r3); pair(r2, r3)
# Two identical variables: the variance of the difference is 0.
print(var(r1) + var(r5) - 2 * pROC::cov(r1, r5, method = "delong"))
# Hanley and McNeil: the rank correlations within each group.
sp <- function(a, b, k) cor(a[k], b[k], method = "spearman")
print(c(p12 = sp(x1, x2, pos), n12 = sp(x1, x2, neg), p13 = sp(x1, x3, pos), n13 = sp(x1, x3, neg),
        p23 = sp(x2, x3, pos), n23 = sp(x2, x3, neg)))
# The exact interval of an area of n = 14 cases: x = area * n.
exact <- function(a, n = 14) {
    x <- a * n
    c(if (x == 0) 0 else qbeta(0.025, x, n - x + 1), if (x == n) 1 else qbeta(0.975, x + 1, n - x))
}
for (r in list(r1, r2, r3)) print(exact(as.numeric(auc(r))))
