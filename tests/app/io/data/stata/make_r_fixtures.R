# Stata data sets written by R's haven and foreign packages, with haven's
# listing of each; run once by hand from this folder:
#   Rscript make_r_fixtures.R
library(haven)
library(foreign)
d <- data.frame(
  name = c("alpha", "beta", ""),
  count = c(1L, NA, 3L),
  weight = c(72.5, 80.25, NA),
  day = as.Date(c("1960-01-01", "2026-12-17", NA)),
  stamp = as.POSIXct(c("1960-01-02 00:00:00", "2000-03-01 12:30:00", NA), tz = "UTC"),
  stringsAsFactors = FALSE)
attr(d$weight, "label") <- "Weight in kg"
attr(d$count, "label") <- "Count"
for (v in c(8, 10, 12)) {
  f <- sprintf("haven_v%d.dta", v)
  write_dta(d, f, version = v, label = "Written by haven")
  sink(sub(".dta$", ".txt", f)); print(as.data.frame(read_dta(f))); sink()
}
f <- data.frame(name = c("alpha", "beta"), count = c(1L, 2L), weight = c(72.5, 80.25),
                stringsAsFactors = FALSE)
write.dta(f, "foreign_v7.dta", version = 7)
write.dta(f, "foreign_v10.dta", version = 10)
sink("foreign_v10.txt"); print(as.data.frame(read_dta("foreign_v10.dta"))); sink()
