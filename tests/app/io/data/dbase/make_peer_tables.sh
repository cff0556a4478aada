#!/bin/sh
# Tables other programs wrote, with the listings python3-dbfread gives of
# them; run by hand from this folder, the output is committed.
set -e
Rscript -e 'library(foreign); d <- data.frame(name = c("Anna", "Bert", "Carl"), age = c(31L, 45L, NA), weight = c(72.5, 80.25, 66), born = as.Date(c("1993-04-01", "1979-12-31", NA)), stringsAsFactors = FALSE); write.dbf(d, "r_foreign.dbf")'
for f in r_foreign; do
    /usr/bin/python3 -c 'import sys, dbfread
t = dbfread.DBF(sys.argv[1], load=True)
print("|".join("%s:%s:%d:%d" % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))
for r in t.records:
    print("|".join(repr(v) for v in r.values()))' "$f.dbf" > "$f.listing"
done
