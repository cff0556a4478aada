# The peer of procedures_dot_diagram_bench.cpp on the same values:
# x = ((1:(2 n)) * 7919) %% 1000003 %% 100000 / 10, n = 10^6, the first n
# the negatives and the next n the positives shifted by 2,500. The Youden
# criterion, pROC::coords(roc(...), "best"), and the two groups as a
# vertical stripchart() into a 1200 x 900 png(), timed together and each
# alone. Run by hand: Rscript bench/procedures_dot_diagram_timing.R
suppressMessages(library(pROC))
n <- 1e6
x <- ((1:(2 * n)) * 7919) %% 1000003 %% 100000 / 10
neg <- x[1:n]
pos <- x[(n + 1):(2 * n)] + 2500
criterion <- function() coords(roc(controls = neg, cases = pos, direction = "<", quiet = TRUE), "best",
                               best.method = "youden", transpose = FALSE)
paint <- function() {
  f <- tempfile(fileext = ".png")
  png(f, width = 1200, height = 900)
  stripchart(list(neg, pos), vertical = TRUE, method = "stack", pch = 1)
  dev.off()
  unlink(f)
}
t1 <- system.time(criterion())[["elapsed"]]
t2 <- system.time(paint())[["elapsed"]]
cat(sprintf("coords best %8.1f ms, stripchart png %8.1f ms, both %8.1f ms\n", 1000 * t1, 1000 * t2,
            1000 * (t1 + t2)))
