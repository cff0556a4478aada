# R's times for the work of script_interpreter_bench.cpp, to read beside its
# output (its labels hold these times as measured once on the development
# machine). Run by hand: Rscript bench/script_interpreter_timing.R
time <- function(name, body) {
  cat(sprintf("%-32s %8.3f s\n", name, system.time(body())[["elapsed"]]))
}
time("for loop of 1e7", function() { s <- 0; for (i in 1:1e7) s <- s + i; s })
time("solve, %*%, sum(diag()) x 50", function() {
  a <- matrix(runif(200 * 200), 200)
  for (k in 1:50) { b <- solve(a); c <- a %*% b; t <- sum(diag(c)) }
})
time("m[i, j] <- i + j, 100 x 100", function() {
  m <- matrix(runif(100 * 100), 100)
  for (i in 1:100) for (j in 1:100) m[i, j] <- i + j
})
