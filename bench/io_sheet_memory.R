# The peers of io_sheet_memory_bench.cpp in R: object.size of the same data
# frames, a wide one of 16,384 numeric columns named V1..V16384 with one
# row (the CSV's heading line is its names), and one of ten columns of
# 10^6 uniform numbers. Run by hand: Rscript bench/io_sheet_memory.R
report <- function(what, frame, cells) {
  bytes <- as.numeric(object.size(frame))
  cat(sprintf("%-34s %9.2f MB %7.2f bytes a cell\n", what, bytes / 2^20, bytes / cells))
}
wide <- as.data.frame(matrix(seq_len(16384) + 0.5, nrow = 1))
names(wide) <- paste0("V", seq_len(16384))
report("16,384 columns, names and 1 row", wide, 2 * 16384)
set.seed(1)
ten <- as.data.frame(matrix(runif(1e7), ncol = 10))
report("10^6 x 10 numbers", ten, 1e7)
