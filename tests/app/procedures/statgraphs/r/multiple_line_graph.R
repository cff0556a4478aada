# The multiple line graph's numbers: the plotted rows under the any/all
# rule, the log Y range, and the smoothers as painted over series A.
options(digits = 17)
A <- c(1.5, 2.5, NA, 3.2, 4.8, NA, 2.2, 6.1, 5.0, 7.3)
B <- c(2.0, NA, NA, 4.1, 3.3, NA, 5.5, 2.8, 6.6, 1.2)
C <- c(NA, 3.1, NA, 2.2, 5.0, NA, 1.9, 4.4, 3.7, 6.0)
Cat <- c("a", "b", "c", "", "e", "", "g", "h", "i", "j")
F <- c(1, 1, 1, 1, 0, 1, 1, 1, 1, 1)
df <- data.frame(A, B, C, Cat, F, stringsAsFactors = FALSE)
v <- cbind(A, B, C)
pass <- F == 1
anyValue <- rowSums(!is.na(v)) > 0 | Cat != ""
allValues <- rowSums(is.na(v)) == 0 & Cat != ""
keepAny <- pass & anyValue
keepAll <- pass & allValues
cat("rows (any):", which(keepAny), "\n")
cat("rows (all):", which(keepAll), "\n")
print(df[keepAny, ])
# The log scale over the rows plotted without complete cases.
print(range(log10(v[keepAny, ]), na.rm = TRUE))

# Series A as painted: its valid points at their positions j.
y <- v[keepAny, "A"]
j <- seq_along(y)
ok <- !is.na(y)
jj <- j[ok]
yy <- y[ok]
span <- 80
print(lowess(jj, yy, f = span / 100, iter = 3, delta = 0.01 * diff(range(jj)))$y)
w <- 3
m <- length(yy)
print(sapply(seq_len(m - w + 1), function(s) mean(yy[s:(s + w - 1)])))
print(sapply(seq_len(m - w + 1), function(s) mean(jj[s:(s + w - 1)])))
# The isotonic direction: the last third against the first third.
k <- max(1, m %/% 3)
increasing <- sum(tail(yy, k)) >= sum(head(yy, k))
print(increasing)
library(Iso)
print(if (increasing) pava(yy) else -pava(-yy))
