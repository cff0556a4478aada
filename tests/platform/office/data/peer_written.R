suppressMessages({library(readxl); library(openxlsx)})
f <- "peer_written.xlsx"
x <- read_excel(f, col_names = TRUE)
cat("readxl types:", paste(sapply(x, function(c) class(c)[1]), collapse = ","), "\n")
for (n in names(x)) cat("readxl", n, "=", format(x[[n]][1], digits = 17), "\n")
cat("readxl A3 =", format(x[[1]][2], digits = 17), "\n")
o <- read.xlsx(f, colNames = TRUE, detectDates = TRUE)
for (n in names(o)) cat("openxlsx", n, "=", format(o[[n]][1], digits = 17), "\n")
cat("openxlsx bits 0.1 exact:", identical(read.xlsx(f, colNames = TRUE)[[1]][1], 0.1),
    " third exact:", identical(read.xlsx(f, colNames = TRUE)[[2]][1], 1/3), "\n")
