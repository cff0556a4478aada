# Made with R's haven: texts that began in windows-1252, labelled numbers
# with user-missing values, dates and times. Writes haven_cp1252.sav and
# haven_cp1252.txt, the listing haven::read_sav gives for it.
library(haven)
cp1252 <- function(bytes) iconv(rawToChar(as.raw(bytes)), from = "windows-1252", to = "UTF-8")
city <- c(cp1252(c(0x4d, 0xfc, 0x6e, 0x63, 0x68, 0x65, 0x6e)),        # München
          cp1252(c(0x43, 0x61, 0x66, 0xe9)),                          # Café
          cp1252(c(0x80, 0x20, 0x31, 0x30)),                          # € 10
          "")
df <- data.frame(
  rank = labelled_spss(c(1, 2, 99, NA), labels = c(First = 1, Second = 2, Refused = 99),
                       na_values = 99, label = cp1252(c(0x52, 0xe4, 0x6e, 0x67))),
  city = labelled(city, labels = setNames(city[2], cp1252(c(0x4b, 0x61, 0x66, 0x66, 0x65, 0x65))),
                  label = "City"),
  day = as.Date(c("1801-01-01", "2000-02-29", "1970-01-01", NA)),
  at = as.POSIXct(c("2001-01-01 23:59:59", "1900-03-01 00:00:01", NA, "2024-02-29 06:07:08"), tz = "UTC"),
  stringsAsFactors = FALSE)
write_sav(df, "haven_cp1252.sav", compress = "byte")
back <- read_sav("haven_cp1252.sav", user_na = TRUE)
out <- file("haven_cp1252.txt", open = "w", encoding = "UTF-8")
for (name in names(back)) {
  v <- back[[name]]
  cat("variable:", name, "\n", file = out, sep = "")
  cat("label:", attr(v, "label"), "\n", file = out, sep = "")
  cat("format:", attr(v, "format.spss"), "\n", file = out, sep = "")
  labs <- attr(v, "labels")
  if (!is.null(labs)) for (k in seq_along(labs)) cat("value label:", labs[[k]], "=", names(labs)[k], "\n", file = out, sep = "")
  if (!is.null(attr(v, "na_values"))) cat("missing:", paste(attr(v, "na_values"), collapse = ","), "\n", file = out, sep = "")
  # Dates and times as seconds since 14 October 1582, the file's own count.
  raw <- if (inherits(v, "Date")) as.numeric(v) * 86400 + 12219379200 else
         if (inherits(v, "POSIXct")) as.numeric(v) + 12219379200 else unclass(v)
  vals <- if (is.character(raw)) raw else ifelse(is.na(raw), ".", format(raw, scientific = FALSE, trim = TRUE, digits = 15))
  for (x in vals) cat("value:", x, "\n", file = out, sep = "")
}
close(out)
