# The expected values of tests/app/procedures/regression/runs/
# kaplan_meier_run_test.cpp, printed as the C++ the test table holds.
#   Rscript kaplan_meier.R            (from this folder; writes data/ too)
# survival 3.5 (Debian's r-cran-survival).
suppressMessages(library(survival))
f <- function(x) sprintf("%.17g", x)
vec <- function(x) paste0("{", paste(f(x), collapse = ", "), "}")

# The fixtures the test reads.
lung2 <- data.frame(time = lung$time, status = lung$status, ecog = lung$ph.ecog, sex = lung$sex)
write.csv(lung2, "data/lung.csv", row.names = FALSE, na = "", quote = FALSE)
set.seed(20261228)
six <- data.frame(time = round(rexp(90, 0.1)) + 1, status = rbinom(90, 1, 0.7), arm = rep(1:6, 15))
write.csv(six, "data/six_groups.csv", row.names = FALSE, quote = FALSE)

hand <- data.frame(
  time   = c(1, 2, 2, 2, 3, 5, 6,   1, 2, 4, 4, 7, 8),
  status = c(1, 1, 1, 0, 1, 0, 1,   0, 1, 1, 1, 0, 1),
  arm    = c(1, 1, 1, 1, 1, 1, 1,   2, 2, 2, 2, 2, 2))
# The same, the last case censored: every event time has two or more at risk.
hand2 <- hand; hand2$status[13] <- 0
aml2 <- data.frame(time = aml$time, status = aml$status, arm = as.character(aml$x))

# The median's interval by the log-log rule on the table of event times.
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

curve <- function(name, d, sheet, g, full = TRUE) {
  fit <- survfit(Surv(time, status) ~ 1, data = d, conf.type = "log-log")
  s <- summary(fit)
  tab <- summary(fit, rmean = "individual")$table
  # lung codes the event 2, the others 1.
  event <- d$status == if (max(d$status) == 2) 2 else 1
  last_event <- any(event[d$time == max(d$time)])
  o <- sum(event)
  se_mean <- tab[["se(rmean)"]] * if (last_event && o > 1) sqrt(o / (o - 1)) else 1
  mi <- if (is.na(tab[["median"]])) c(NA, NA) else median_interval(s$time, s$surv, s$std.err, tab[["median"]])
  cat(sprintf("    // %s: survfit(Surv(time, status) ~ 1, conf.type = \"log-log\"), summary(fit, rmean = \"individual\")\n", name))
  cat(sprintf("    {\"%s\", %s, %d, %s, %s, %s, %s, %s, %s,\n", name, sheet, g, f(tab[["median"]]), f(mi[1]), f(mi[2]), f(tab[["rmean"]]), f(se_mean), length(s$time)))
  if (!full) { cat("     {}, {}, {}, {}, {}},\n"); return(invisible()) }
  cat(sprintf("     %s,\n     %s,\n     %s,\n     %s,\n     %s},\n", vec(s$time), vec(s$n.risk), vec(s$n.event), vec(s$surv), vec(s$std.err)))
}

compare <- function(name, d, order = NULL) {
  g <- if (is.null(order)) factor(d$arm) else factor(d$arm, levels = order)
  sd <- survdiff(Surv(d$time, d$status) ~ g)
  o <- sd$obs; e <- sd$exp; k <- length(o)
  w <- seq_len(k)
  a <- sum(w * (o - e)); b <- sum(w * e); c2 <- sum(w^2 * e); t <- sum(e)
  trend <- a^2 / (c2 - b^2 / t)
  v <- sd$var[1, 1]
  cat(sprintf("    // %s: survdiff(Surv(time, status) ~ arm): obs, exp, var[1, 1], chisq, sum((obs - exp)^2 / exp),\n", name))
  cat("    // the trend a^2 / (c - b^2 / t) with weights 1..k\n")
  cat(sprintf("    {%s, %s, %s, %s, %s, %s},\n", vec(o), vec(e), f(v), f(sd$chisq), f(sum((o - e)^2 / e)), f(trend)))
  if (k == 2) {
    l <- (o[1] - e[1]) / v
    cat(sprintf("    // hazard ratio exp((O1 - E1) / V) and exp(L -/+ 1.96 / sqrt(V)): %s %s %s\n", f(exp(l)), f(exp(l - 1.96 / sqrt(v))), f(exp(l + 1.96 / sqrt(v)))))
  }
  r <- (o[2] / e[2]) / (o[1] / e[1]); s <- sqrt(1 / e[1] + 1 / e[2])
  cat(sprintf("    // ratio of O/E ratios, group 2 against 1, and exp(ln r -/+ 1.96 sqrt(1/E1 + 1/E2)): %s %s %s\n", f(r), f(exp(log(r) - 1.96 * s)), f(exp(log(r) + 1.96 * s))))
  # The quadratic form with this order of the groups (survdiff's var has
  # groups in the factor's order).
  u <- (o - e)[-k]; V <- sd$var[-k, -k, drop = FALSE]
  cat(sprintf("    // t(u) %%*%% solve(V) %%*%% u over groups 1..k-1: %s\n", f(drop(t(u) %*% solve(V) %*% u))))
}

cat("// curves\n")
curve("hand, group 1", hand[hand$arm == 1, ], "kHand", 1)
curve("hand, group 2", hand[hand$arm == 2, ], "kHand", 2)
curve("hand, all cases", hand, "kHand", 0)
curve("hand2, group 2", hand2[hand2$arm == 2, ], "kHand2", 2)
curve("aml, Maintained", aml2[aml2$arm == "Maintained", ], "kAml", 1)
curve("aml, Nonmaintained", aml2[aml2$arm == "Nonmaintained", ], "kAml", 2)
curve("lung, ecog 0", lung2[!is.na(lung2$ecog) & lung2$ecog == 0, ], "kLung", 1)
curve("lung, ecog 3", lung2[!is.na(lung2$ecog) & lung2$ecog == 3, ], "kLung", 4)
curve("lung, all with ecog", lung2[!is.na(lung2$ecog), ], "kLung", 0, full = FALSE)
for (a in 1:6) curve(sprintf("six, arm %d", a), six[six$arm == a, ], "kSix", a, full = FALSE)
# Curves that come to one half exactly: the median half-way to the next
# event time, or where it came there when no event follows.
curve("half, falling on", data.frame(time = 1:4, status = c(1, 1, 1, 1)), "kHalfFalling", 1)
curve("half, to the end", data.frame(time = 1:4, status = c(1, 1, 0, 0)), "kHalfEnd", 1)
# Edge cases: times of 0 and below (the mean integrates from 0), every case
# censored, every event at one time, a single case.
curve("zero and negative times", data.frame(time = c(-2, 0, 3), status = c(1, 1, 1)), "kNegative", 1)
curve("every case censored", data.frame(time = c(4, 6, 9), status = c(0, 0, 0)), "kCensored", 1)
curve("every event at one time", data.frame(time = c(5, 5, 5), status = c(1, 1, 1)), "kOneTime", 1)
curve("a single case", data.frame(time = 7, status = 1), "kOneCase", 1)
cat("// comparisons\n")
compare("hand", hand)
compare("hand2", hand2)
compare("aml", aml2)
l4 <- lung2[!is.na(lung2$ecog), ]; l4$arm <- l4$ecog
compare("lung by ecog", l4)
compare("lung by ecog, labels order 2, 0, 1, 3", l4, order = c(2, 0, 1, 3))
compare("six", six)
