# Times R's haven on the file bench/io_spss_file_bench writes (run it first):
#   Rscript bench/io_spss_file_timing.R [path]
# and pspp-convert to CSV when it is installed. Run by hand, never by tests.
args <- commandArgs(trailingOnly = TRUE)
path <- if (length(args) > 0) args[1] else file.path(Sys.getenv("TMPDIR", "/tmp"), "qv_spss_bench.sav")
suppressPackageStartupMessages(library(haven))
read <- system.time(x <- read_sav(path))
cat(sprintf("haven::read_sav  %d x %d  %.2f s\n", nrow(x), ncol(x), read[["elapsed"]]))
out <- tempfile(fileext = ".sav")
write <- system.time(write_sav(x, out))
cat(sprintf("haven::write_sav %.2f s\n", write[["elapsed"]]))
unlink(out)
if (nzchar(Sys.which("pspp-convert"))) {
  csv <- tempfile(fileext = ".csv")
  convert <- system.time(system2("pspp-convert", c(path, csv)))
  cat(sprintf("pspp-convert to CSV %.2f s\n", convert[["elapsed"]]))
  unlink(csv)
}
