# Expected values of the serial measurements tests, base R only.
# Run: Rscript tests/app/procedures/roctables/r/serial_measurements.R
# (from the source root); prints every value with %.17g.
# The fixtures data/serial_groups.csv (3 groups of 6 cases at times 0, 1,
# 2, 4, 6) and data/serial_skewed.csv (2 groups of 12 cases, each case
# constant at times 0, 1, 2, its areas right-skewed with one of 0) were
# written once by a seeded script and are read here as they stand.
p <- function(label, x) cat(sprintf("%s: %s\n", label, paste(sprintf("%.17g", x), collapse = ", ")))
auc <- function(t, y, b = 0) sum(diff(t) * ((head(y, -1) + tail(y, -1)) / 2 - b))

# The Part's examples: area 11 for (0, 2), (1, 4), (3, 4).
p("area example", auc(c(0, 1, 3), c(2, 4, 4)))

d <- read.csv("tests/app/procedures/roctables/data/serial_groups.csv")
d <- d[order(d$case, d$time), ]
area <- tapply(seq_len(nrow(d)), d$case, function(i) auc(d$time[i], d$value[i]))
areaFirst <- tapply(seq_len(nrow(d)), d$case, function(i) auc(d$time[i], d$value[i], d$value[i][1]))
areaMin <- tapply(seq_len(nrow(d)), d$case, function(i) auc(d$time[i], d$value[i], min(d$value[i])))
g <- tapply(d$group, d$case, function(x) x[1])
p("areas", area)
p("areas over first", areaFirst)
p("areas over minimum", areaMin)
tmax <- tapply(seq_len(nrow(d)), d$case, function(i) d$time[i][which.max(d$value[i])])
p("time of maximum", tmax)
twa <- area / 6
p("time-weighted", twa)

for (k in 1:3) {
  s <- area[g == k]
  p(sprintf("group %d n, mean, ci", k), c(length(s), mean(s), mean(s) + c(-1, 1) * qt(0.975, length(s) - 1) * sd(s) / sqrt(length(s))))
  p(sprintf("group %d sd, median", k), c(sd(s), median(s)))
}
a <- anova(lm(area ~ factor(g)))
p("anova SS", a$`Sum Sq`)
p("anova F, P", c(a$`F value`[1], a$`Pr(>F)`[1]))
# The pairwise lists: groups by mean, a pair apart when the difference
# passes qtukey(0.95, nmeans = |j - p| + 1, df = N - k) * sqrt(MSW/2 (1/n_p + 1/n_j)).
m <- tapply(area, g, mean); n <- tapply(area, g, length); msw <- a$`Mean Sq`[2]; N <- length(area); K <- 3
o <- order(m)
for (gi in 1:3) {
  pos <- which(o == gi); out <- c()
  for (j in 1:3) if (j != pos) {
    q <- qtukey(0.95, nmeans = abs(j - pos) + 1, df = N - K)
    lim <- q * sqrt(msw / 2 * (1 / n[o[pos]] + 1 / n[o[j]]))
    cat(sprintf("group %d vs %d: diff %.6g limit %.6g\n", gi, o[j], abs(m[o[pos]] - m[o[j]]), lim))
    if (abs(m[o[pos]] - m[o[j]]) > lim) out <- c(out, o[j])
  }
  cat(sprintf("group %d different from: %s\n", gi, paste(sprintf("(%d)", out), collapse = "")))
}
k <- kruskal.test(area ~ g)
p("kruskal H corrected, P", c(k$statistic, pchisq(k$statistic, 2, lower.tail = FALSE)))
r <- rank(area); N <- length(area)
H <- 12 / (N * (N + 1)) * sum(tapply(r, g, sum)^2 / tapply(r, g, length)) - 3 * (N + 1)
p("kruskal H uncorrected", H)
p("kruskal mean ranks", tapply(r, g, mean))

# Two groups (the filter group < 3).
s1 <- area[g == 1]; s2 <- area[g == 2]
t <- t.test(s2, s1, var.equal = TRUE)
p("t, df, difference, ci", c(t$statistic, t$parameter, mean(s2) - mean(s1), t$conf.int))
p("t P", t$p.value)
w <- wilcox.test(s1, s2, exact = TRUE)
r2 <- rank(c(s1, s2))
p("mann-whitney U, P, mean ranks", c(min(w$statistic, 36 - w$statistic), w$p.value, mean(r2[1:6]), mean(r2[7:12])))

# Right-skewed areas with one area of 0: the Mann-Whitney test.
e <- read.csv("tests/app/procedures/roctables/data/serial_skewed.csv")
e <- e[order(e$case, e$time), ]
ea <- tapply(seq_len(nrow(e)), e$case, function(i) auc(e$time[i], e$value[i]))
eg <- tapply(e$group, e$case, function(x) x[1])
e1 <- ea[eg == 1]; e2 <- ea[eg == 2]
w <- wilcox.test(e1, e2, exact = TRUE)
re <- rank(c(e1, e2))
p("skewed U, P, mean ranks", c(min(w$statistic, 144 - w$statistic), w$p.value, mean(re[1:12]), mean(re[13:24])))

# Two groups on the logarithms of the areas (method 2).
t <- t.test(log10(s2), log10(s1), var.equal = TRUE)
p("log t, difference, ci", c(t$statistic, mean(log10(s2)) - mean(log10(s1)), t$conf.int))
p("log ratio and its ci", 10^c(mean(log10(s2)) - mean(log10(s1)), t$conf.int))
p("log t P", t$p.value)
p("geometric means", c(10^mean(log10(s1)), 10^mean(log10(s2))))
