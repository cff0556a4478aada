# The peer of machine_compile_bench.cpp: R evaluating (A-B*2)/3+C^2>100 and
# sqrt(abs(A))+log(B+1)+pmax(A1,C,2) vectorised over 1,048,575 rows of
# uniform numbers, the whole fill a user would do there. Run by hand:
# Rscript bench/machine_compile_timing.R
set.seed(7)
rows <- 1048575
a <- runif(rows, 0, 20); b <- runif(rows, 0, 20); c <- runif(rows, 0, 20)
repeats <- 20
elapsed <- system.time(for (r in seq_len(repeats)) x <- (a - b * 2) / 3 + c^2 > 100)[["elapsed"]]
cat(sprintf("arithmetic fill %8.1f ms for %d rows\n", 1000 * elapsed / repeats, rows))
elapsed <- system.time(for (r in seq_len(repeats)) x <- sqrt(abs(a)) + log(b + 1) + pmax(a[1], c, 2))[["elapsed"]]
cat(sprintf("calls fill      %8.1f ms for %d rows\n", 1000 * elapsed / repeats, rows))
