# The peer of the line benchmark of procedures_meta_analysis_bench.cpp: the odds ratios of
# 10^5 studies (escalc with the 0.5 correction of zero cells), their
# Mantel-Haenszel pooling (rma.mh) with metafor, and the DerSimonian-Laird
# random effects: rma(yi, vi, method = "DL") builds a k x k matrix (74.5 GB
# for 10^5 studies) and cannot run here, so its estimate is written out in
# base R as rma computes it. Run by hand:
# Rscript bench/procedures_meta_analysis_line_timing.R
suppressMessages(library(metafor))
i <- 1:100000
n1 <- 100 + i %% 50; e1 <- 5 + (7 * i) %% 40
n2 <- 100 + (3 * i) %% 60; e2 <- 5 + (11 * i) %% 45
t <- system.time({
  es <- escalc(measure = "OR", ai = e1, n1i = n1, ci = e2, n2i = n2, add = 1/2, to = "only0", drop00 = TRUE)
  mh <- rma.mh(ai = e1, n1i = n1, ci = e2, n2i = n2, measure = "OR")
  w <- 1 / es$vi; yF <- sum(w * es$yi) / sum(w); k <- length(w)
  Q <- sum(w * (es$yi - yF)^2)
  t2 <- max(0, (Q - (k - 1)) / (sum(w) - sum(w^2) / sum(w)))
  ws <- 1 / (es$vi + t2); yR <- sum(ws * es$yi) / sum(ws)
})
cat(sprintf("escalc + rma.mh + DerSimonian-Laird of 10^5 studies: %.0f ms (fixed %.6f, random %.6f)\n",
            1000 * t[["elapsed"]], exp(mh$b), exp(yR)))
