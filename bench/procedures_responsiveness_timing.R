# The pairs of procedures_responsiveness_bench.cpp, timed in R for
# comparison: Rscript bench/procedures_responsiveness_timing.R
library(boot)
i <- 1:10000
x <- 50 + 10 * sin(0.37 * i)
y <- x + 2 + 3 * cos(1.3 * i)
indices <- function(data, k) {
  a <- data[k, 1]; b <- data[k, 2]; d <- mean(b) - mean(a)
  c(d / sd(a), d / sqrt((var(a) + var(b)) / 2), d / sd(b - a))
}
data <- cbind(x, y)
set.seed(978)
print(system.time({
  b <- boot(data, indices, R = 1000)
  # The BCa acceleration from the jackknife, as the engine takes it.
  cis <- lapply(1:3, function(j) boot.ci(b, type = "bca", index = j, L = empinf(b, index = j, type = "jack")))
}))
print(b$t0)
for (ci in cis) print(ci$bca[4:5])
