# Writes haven_utf8.sav, the R haven fixture of the SPSS import tests, and
# its listing. Run once by hand: Rscript make_haven.R > haven_listing.txt
library(haven)
d <- data.frame(
  city = c("Zürich", "Москва", "東京"),
  temp = labelled(c(1, 2, 1), c("kalt" = 1, "warm" = 2), label = "Température"),
  stringsAsFactors = FALSE)
attr(d$city, "label") <- "Städte"
write_sav(d, "haven_utf8.sav")
r <- read_sav("haven_utf8.sav")
print(lapply(r, attributes))
print(as.data.frame(r))
