# The peer of procedures_meta_analysis_line_bench.cpp: the odds ratios of
# 10^5 studies (escalc with the 0.5 correction of zero cells), their
# Mantel-Haenszel pooling (rma.mh) and the DerSimonian-Laird random effects
# (rma) with metafor. Run by hand:
# Rscript bench/procedures_meta_analysis_line_timing.R
suppressMessages(library(metafor))
i <- 1:100000
n1 <- 100 + i %% 50; e1 <- 5 + (7 * i) %% 40
n2 <- 100 + (3 * i) %% 60; e2 <- 5 + (11 * i) %% 45
t <- system.time({
  es <- escalc(measure = "OR", ai = e1, n1i = n1, ci = e2, n2i = n2, add = 1/2, to = "only0", drop00 = TRUE)
  mh <- rma.mh(ai = e1, n1i = n1, ci = e2, n2i = n2, measure = "OR")
  re <- rma(yi, vi, data = es, method = "DL")
})
cat(sprintf("escalc + rma.mh + rma of 10^5 studies: %.0f ms (fixed %.6f, random %.6f)\n",
            1000 * t[["elapsed"]], exp(mh$b), exp(re$b)))
