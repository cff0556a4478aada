# Run by hand on the file that the writing test writes (QV_KEEP_SPSS_FILE):
#   Rscript written_table.R > written_table.txt
library(haven)
back <- read_sav("/tmp/wt/written_table.sav", user_na = TRUE)
for (name in names(back)) {
  v <- back[[name]]
  cat("variable:", name, "\n", sep = "")
  cat("label:", attr(v, "label"), "\n", sep = "")
  cat("format:", attr(v, "format.spss"), "\n", sep = "")
  labs <- attr(v, "labels")
  if (!is.null(labs)) for (k in seq_along(labs)) cat("value label:", labs[[k]], "=", names(labs)[k], "\n", sep = "")
  if (!is.null(attr(v, "na_values"))) cat("missing:", paste(attr(v, "na_values"), collapse = ","), "\n", sep = "")
  raw <- if (inherits(v, "Date")) as.numeric(v) * 86400 + 12219379200 else
         if (inherits(v, "POSIXct")) as.numeric(v) + 12219379200 else
         if (inherits(v, "hms") || inherits(v, "difftime")) as.numeric(v) else unclass(v)
  vals <- if (is.character(raw)) raw else ifelse(is.na(raw), ".", format(raw, scientific = FALSE, trim = TRUE, digits = 15))
  for (x in vals) cat("value:", x, "\n", sep = "")
}
