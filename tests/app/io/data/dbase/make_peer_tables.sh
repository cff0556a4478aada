#!/bin/sh
# Tables other programs wrote, with the listings python3-dbfread gives of
# them; run by hand from this folder, the output is committed.
set -e
Rscript -e 'library(foreign); d <- data.frame(name = c("Anna", "Bert", "Carl"), age = c(31L, 45L, NA), weight = c(72.5, 80.25, 66), born = as.Date(c("1993-04-01", "1979-12-31", NA)), stringsAsFactors = FALSE); write.dbf(d, "r_foreign.dbf")'
# R writes the texts in the session's encoding, UTF-8, and says nothing of it
# in the language byte.
Rscript -e 'library(foreign); d <- data.frame(name = c("Anna", "Bert", "Carl"), city = c("Z\u00fcrich", "K\u00f6ln", "\u041c\u043e\u0441\u043a\u0432\u0430"), age = c(31L, 45L, NA), stringsAsFactors = FALSE); write.dbf(d, "r_foreign_utf8.dbf")'
for f in r_foreign r_foreign_utf8; do
    /usr/bin/python3 -c 'import sys, dbfread
t = dbfread.DBF(sys.argv[1], load=True, encoding="utf-8")
print("|".join("%s:%s:%d:%d" % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))
for r in t.records:
    print("|".join(repr(v) for v in r.values()))' "$f.dbf" > "$f.listing"
done
