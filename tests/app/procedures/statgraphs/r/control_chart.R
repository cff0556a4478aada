# The expected values of the control chart's tests
# (tests/app/procedures/statgraphs/runs/control_chart_run_test.cpp), from
# base R: run by hand with Rscript control_chart.R; the tests never run it.
options(digits = 17)

# Forty values: the baseline 1..5, an exact centre value (6), pairs beyond
# 2S on both sides (7-8, 10-11), a value beyond 3S (12), a pair beyond 2S
# across the sides (13-14), a run of eleven above the centre within 2S
# (15-25), four beyond 1S below (26-29) and a value beyond 3S below (35).
x40 <- c(10, 12, 8, 11, 9,
         10, 13.5, 13.8, 10.5, 6.5, 6.6, 15.5, 13.4, 6.5,
         10.5, 11, 10.2, 11.8, 12, 10.9, 11.7, 10.4, 12.2, 11.3,
         10.6, 8.2, 8.3, 8.1, 6.7,
         10, 9.5, 10.8, 9.9, 10.1, 4.9, 10, 11, 9.4, 10.6, 10.2)
stopifnot(length(x40) == 40)

cat("mean(x40)", mean(x40), "\n")
cat("sd(x40)", sd(x40), "\n")
cat("cv(x40)", 100 * sd(x40) / mean(x40), "\n")
cat("baseline mean(x40[1:5])", mean(x40[1:5]), "\n")
cat("baseline sd(x40[1:5])", sd(x40[1:5]), "\n")

# The levels c + k * s, k = -3..3, and absent levels as NA.
levels_of <- function(c, s) list(c = c, p = c + (1:3) * s, m = c - (1:3) * s)

# The rules as the chart checks them, written from their steps: the 1:2S
# gate, then 1:3S, 2:2S, 4:1S and n:X in that order; a value equal to c
# counts as below; a level not given (NA) is not applied; type 1 leaves
# its baseline cases 1..N unchecked; 4:1S never for type 3.
check_rules <- function(x, L, type, N = 0, r12 = TRUE, r13 = TRUE, r22 = TRUE, r41 = TRUE, rnx = TRUE, n = 10) {
  out <- rep("", length(x))
  warn <- !is.na(L$p[2]) && !is.na(L$m[2])
  ctrl <- !is.na(L$p[3]) && !is.na(L$m[3])
  one <- !is.na(L$p[1]) && !is.na(L$m[1])
  for (j in seq_along(x)) {
    if (type == 1 && j <= N) next
    v <- x[j]; c <- L$c
    if (r12 && warn && L$m[2] <= v && v <= L$p[2]) next
    above <- v > c
    if (r13 && ctrl && (v < L$m[3] || v > L$p[3])) { out[j] <- "1:3S rule"; next }
    if (r22 && warn && j > 1) {
      w <- x[(j - 1):j]
      if (if (above) all(w >= L$p[2]) else all(w <= L$m[2])) { out[j] <- "2:2S rule"; next }
    }
    if (r41 && type != 3 && one && j > 3) {
      w <- x[(j - 3):j]
      if (if (above) all(w >= L$p[1]) else all(w <= L$m[1])) { out[j] <- "4:1S rule"; next }
    }
    if (rnx && n >= 1 && j >= n) {
      w <- x[(j - n + 1):j]
      if (if (above) all(w > c) else all(w < c)) { out[j] <- sprintf("%i:X rule", n); next }
    }
  }
  out
}

show <- function(title, flags) {
  j <- which(flags != "")
  cat(title, ":", paste0("{", j, ", \"", flags[j], "\"}", collapse = ", "), "\n")
}

L1 <- levels_of(mean(x40[1:5]), sd(x40[1:5]))
show("type 1, N 5, every rule", check_rules(x40, L1, 1, 5))
show("type 1, N 5, 1:2S and 1:3S only", check_rules(x40, L1, 1, 5, r22 = FALSE, r41 = FALSE, rnx = FALSE))
show("type 1, N 5, 1:2S off", check_rules(x40, L1, 1, 5, r12 = FALSE))
show("type 1, N 20, every rule", check_rules(x40, L1, 1, 20))

# Type 1 with N 0: all cases form the baseline.
L0 <- levels_of(mean(x40), sd(x40))
show("type 1, N 0, every rule", check_rules(x40, L0, 1, 0))

# Type 3: reference 10 with only the warning pair 12 / 8, and with only
# the control pair 14 / 6.
x3 <- c(10, 12.5, 12.6, 7, 9, 15, 5, 7.5, 10, 11, 13, 13.5, 8.5, 6.5)
Lw <- list(c = 10, p = c(NA, 12, NA), m = c(NA, 8, NA))
Lc <- list(c = 10, p = c(NA, NA, 14), m = c(NA, NA, 6))
show("type 3, warning pair only", check_rules(x3, Lw, 3))
show("type 3, control pair only", check_rules(x3, Lc, 3))

# Large values beside their spread: the SD from the deviations.
cat("sd(1e9 + 1:5)", sd(1e9 + 1:5), "\n")
cat("mean(1e9 + 1:5)", mean(1e9 + 1:5), "\n")

# The coefficient of variation about a mean of 0 has no value.
cat("mean(c(-2, -1, 1, 2))", mean(c(-2, -1, 1, 2)), "sd", sd(c(-2, -1, 1, 2)), "\n")

# x40 against given control limits 15 / 5 about 10, no warning pair.
show("x40, type 3, control limits 15 and 5 only",
     check_rules(x40, list(c = 10, p = c(NA, NA, 15), m = c(NA, NA, 5)), 3))

# x40 against all five given limits 15 / 13 / 10 / 7 / 5 with 1:2S, 1:3S
# and 2:2S on.
show("x40, type 3, 15/13/10/7/5, 1:2S, 1:3S, 2:2S",
     check_rules(x40, list(c = 10, p = c(NA, 13, 15), m = c(NA, 7, 5)), 3, rnx = FALSE))
