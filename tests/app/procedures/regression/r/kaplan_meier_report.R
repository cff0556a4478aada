# The expected report cells of tests/app/procedures/regression/runs/
# kaplan_meier_survival_run_test.cpp, printed as the C++ the test tables
# hold: each cell as the page writes it (survival and standard error with
# 3 decimals, one more per leading zero below 0.1; O and E with 1; O/E,
# the statistics and the hazard ratios with 4; the time with up to 4).
#   Rscript kaplan_meier_report.R     (from this folder; writes data/km_three.csv)
# survival 3.5 (Debian's r-cran-survival).
suppressMessages(library(survival))

set.seed(146)
n <- 36
three <- data.frame(
  Time = sample(1:24, n, replace = TRUE),
  Status = rbinom(n, 1, 0.75),
  Arm = rep(1:3, each = 12),
  Keep = 1)
three$Time[three$Arm == 3] <- pmax(1, three$Time[three$Arm == 3] %/% 2)
three$Keep[c(2, 15, 29, 33)] <- 0
write.csv(three, "data/km_three.csv", row.names = FALSE, quote = FALSE)

# The page's number rule (FormatSignificant): d decimals, one more for each
# leading zero after the decimal point of a value between 1e-9 and 0.1.
cell <- function(x, d) {
  if (is.na(x)) return("-")
  a <- abs(x); k <- d
  while (a > 1e-9 && a < 0.1) { k <- k + 1; a <- a * 10 }
  sprintf("%.*f", k, x)
}
q <- function(x) paste0("\"", x, "\"")
row <- function(cells) paste0("{", paste(q(cells), collapse = ", "), "}")

median_interval <- function(time, s, se, med) {
  lower <- NA; upper <- NA; state <- 0
  for (i in seq_along(time)) {
    z <- s[i] * log(s[i]) * (log(-log(s[i])) - log(log(2))) / se[i]
    if (is.finite(z) && abs(z) < 1.96) {
      if (time[i] <= med && is.na(lower)) lower <- time[i]
      if (time[i] >= med) { upper <- time[i]; state <- 1 }
    } else if (state == 1) { upper <- time[i]; state <- 2 }
  }
  c(lower, upper)
}

# One group's rows of the case summary and the mean and median table:
# table(event) and survfit(Surv(Time, Status) ~ 1), summary(fit, rmean =
# "individual")$table, the mean's standard error times sqrt(O / (O - 1))
# when the largest time is an event.
group_rows <- function(d) {
  fit <- survfit(Surv(Time, Status) ~ 1, data = d, conf.type = "log-log")
  s <- summary(fit)
  tab <- summary(fit, rmean = "individual")$table
  o <- sum(d$Status); total <- nrow(d)
  last_event <- any(d$Status[d$Time == max(d$Time)] == 1)
  se <- tab[["se(rmean)"]] * if (last_event && o > 1) sqrt(o / (o - 1)) else 1
  med <- tab[["median"]]
  mi <- if (is.na(med)) c(NA, NA) else median_interval(s$time, s$surv, s$std.err, med)
  summary_cells <- c(cell(o, 0), cell(100 * o / total, 2), as.character(total - o),
                     cell(100 * (total - o) / total, 2), as.character(total))
  mean_cells <- c(cell(tab[["rmean"]], 3), cell(se, 3),
                  paste0(cell(tab[["rmean"]] - 1.96 * se, 3), " to ", cell(tab[["rmean"]] + 1.96 * se, 3)),
                  cell(med, 3), if (is.na(mi[1]) || is.na(mi[2])) "" else paste0(cell(mi[1], 3), " to ", cell(mi[2], 3)))
  list(summary = summary_cells, mean = mean_cells, fit = s)
}

# The survival table: one row per distinct time of the cases, and per
# group the survival and its standard error where the group had an event
# then, else "-".
survival_rows <- function(d, groups) {
  times <- sort(unique(d$Time))
  for (t in times) {
    cells <- sprintf("%g", t)
    for (g in groups) {
      s <- g$fit
      i <- match(t, s$time)
      if (is.na(i) || s$n.event[i] == 0) cells <- c(cells, "-", "-")
      else cells <- c(cells, cell(s$surv[i], 3), cell(s$std.err[i], 3))
    }
    cat("    ", row(cells), ",\n", sep = "")
  }
}

all <- three
cat("// Without a factor or a filter, all 36 cases.\n")
g <- group_rows(all)
cat("    summary ", row(g$summary), "\n    mean ", row(g$mean), "\n", sep = "")
survival_rows(all, list(g))

kept <- three[three$Keep == 1, ]
cat("// Arm as the factor, the filter Keep=1: groups 1, 2, 3, then all cases.\n")
groups <- lapply(1:3, function(a) group_rows(kept[kept$Arm == a, ]))
groups[[4]] <- group_rows(kept)
for (i in 1:4) cat("    summary ", row(groups[[i]]$summary), "\n    mean ", row(groups[[i]]$mean), "\n", sep = "")
survival_rows(kept, groups)

# survdiff(Surv(Time, Status) ~ Arm): obs, exp, chisq; P from pchisq.
sd <- survdiff(Surv(Time, Status) ~ Arm, data = kept)
o <- sd$obs; e <- sd$exp; k <- length(o)
cat("    observed ", row(sapply(o, cell, 1)), "\n    expected ", row(sapply(e, cell, 1)),
    "\n    o/e ", row(sapply(o / e, cell, 4)), "\n", sep = "")
cat("    logrank ", row(c(cell(sd$chisq, 4), as.character(k - 1),
                        sprintf("%.4f", pchisq(sd$chisq, k - 1, lower.tail = FALSE)))), "\n", sep = "")
# The test for trend, weights 1..k in group order.
w <- seq_len(k)
a <- sum(w * (o - e)); b <- sum(w * e); c2 <- sum(w^2 * e); tt <- sum(e)
trend <- a^2 / (c2 - b^2 / tt)
cat("    trend ", row(c(cell(trend, 4), "1", sprintf("%.4f", pchisq(trend, 1, lower.tail = FALSE)))), "\n", sep = "")
# Hazard ratios of column group j to row group i: the ratio of the O/E
# ratios, limits exp(log(HR) -+ 1.96 sqrt(1/E_i + 1/E_j)).
for (i in 1:k) {
  cells <- character(0)
  for (j in 1:k) {
    if (i == j) { cells <- c(cells, "-"); next }
    hr <- (o[j] / e[j]) / (o[i] / e[i])
    s <- sqrt(1 / e[i] + 1 / e[j])
    cells <- c(cells, paste0(cell(hr, 4), " ", cell(exp(log(hr) - 1.96 * s), 4), " to ", cell(exp(log(hr) + 1.96 * s), 4)))
  }
  cat("    hazard ", row(cells), "\n", sep = "")
}

# Two groups, arms 1 and 2 of the kept cases: exp((O2 - E2) / V) with limits
# exp(L -+ 1.96 / sqrt(V)), V = survdiff's var[1, 1].
two <- kept[kept$Arm != 3, ]
sd2 <- survdiff(Surv(Time, Status) ~ Arm, data = two)
v <- sd2$var[1, 1]
l <- (sd2$obs[2] - sd2$exp[2]) / v
cat("    two-group hazard 2 vs 1 ", row(paste0(cell(exp(l), 4), " ", cell(exp(l - 1.96 / sqrt(v)), 4), " to ",
                                           cell(exp(l + 1.96 / sqrt(v)), 4))), "\n", sep = "")
cat("    two-group logrank ", row(c(cell(sd2$chisq, 4), "1", sprintf("%.4f", pchisq(sd2$chisq, 1, lower.tail = FALSE)))), "\n", sep = "")

# The overflow fixture: group 1 one case with the event at time 1, group 2
# 1000 cases, one event at time 2 and the others censored then.
big <- data.frame(Time = c(1, rep(2, 1000)), Status = c(1, 1, rep(0, 999)), Arm = c(1, rep(2, 1000)))
sd3 <- survdiff(Surv(Time, Status) ~ Arm, data = big)
cat(sprintf("    // overflow: (O2 - E2) / var = %.17g\n", (sd3$obs[2] - sd3$exp[2]) / sd3$var[1, 1]))
