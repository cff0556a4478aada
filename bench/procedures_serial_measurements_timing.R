# The peer of procedures_serial_measurements_bench.cpp: R on the same 10^6
# rows, 10^5 cases of 10 measurements in 5 groups: case (i - 1) %/% 10 + 1,
# time (i - 1) %% 10, group case %% 5 + 1, value ((1:n) * 7919) %% 1000003 / 7
# / 1000 + group. The work: the per-case trapezoidal area through tapply,
# then kruskal.test of the areas by group. Run by hand:
# Rscript bench/procedures_serial_measurements_timing.R
n <- 1e6
i <- 1:n
cs <- (i - 1) %/% 10 + 1
tm <- (i - 1) %% 10
g <- cs %% 5 + 1
y <- ((i * 7919) %% 1000003) / 7 / 1000 + g
compute <- function() {
  area <- tapply(seq_len(n), cs, function(k) {
    o <- k[order(tm[k])]
    sum(diff(tm[o]) * (head(y[o], -1) + tail(y[o], -1)) / 2)
  })
  groups <- tapply(g, cs, function(x) x[1])
  kruskal.test(area, groups)
}
repeats <- 3
t1 <- system.time(for (k in seq_len(repeats)) out <- compute())[["elapsed"]]
cat(sprintf("serial measurements compute %8.1f ms\n", 1000 * t1 / repeats))
