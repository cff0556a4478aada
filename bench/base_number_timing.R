# R's time for the texts base_number_bench makes of a million numbers of
# every size (lognormal magnitudes, sdlog 6, either sign), in the automatic
# format's precision: nine decimals below 10^6, fifteen significant digits
# from there. Rscript bench/base_number_timing.R
set.seed(7)
x <- ifelse(runif(1e6) < 0.5, -1, 1) * rlnorm(1e6, 0, 6)
small <- abs(x) < 1e6
t <- replicate(5, system.time({
  s <- character(length(x))
  s[small] <- sprintf("%.9f", x[small])
  s[!small] <- sprintf("%.15g", x[!small])
})[["elapsed"]])
cat("seconds per million numbers, median of 5:", median(t), "\n")
t <- replicate(5, system.time(formatC(x, digits = 15, format = "g"))[["elapsed"]])
cat("formatC(x, digits = 15, format = 'g'), median of 5:", median(t), "\n")
