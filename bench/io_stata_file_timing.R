# Times haven::read_dta on the data set the Stata reader's benchmark
# writes (run bench/io_stata_file_bench once first):
#   Rscript bench/io_stata_file_timing.R
library(haven)
path <- file.path(Sys.getenv("TMPDIR", "/tmp"), "qv_stata_bench.dta")
print(system.time(d <- read_dta(path)))
cat(nrow(d), "observations of", ncol(d), "variables\n")
