#!/bin/sh
# Writes the people table with the text writers of other programs; run once
# by hand, the files it makes are committed with their expected listings.
set -e
cd "$(dirname "$0")"
/usr/bin/python3 - <<'PY'
import csv
rows = [["name", "age", "height", "note"],
        ["Bob", 5, 1.25, 'says "hi"'],
        ["O'Brien", 12, 0.1, "a,b"],
        ["Zo\u00eb", 40, -3.5, "two\nlines"],
        ["5\" wide", 7, 2, ""]]
with open("people_python.csv", "w", newline="", encoding="utf-8") as f:
    csv.writer(f).writerows(rows)
with open("people_python_semicolon.csv", "w", newline="", encoding="utf-8") as f:
    csv.writer(f, delimiter=";", quoting=csv.QUOTE_NONNUMERIC).writerows(rows)
PY
Rscript - <<'R'
library(data.table)
people <- data.frame(name = c("Bob", "O'Brien", "Zo\u00eb", "5\" wide"),
                     age = c(5L, 12L, 40L, 7L),
                     height = c(1.25, 0.1, -3.5, 2),
                     note = c("says \"hi\"", "a,b", "two\nlines", ""),
                     stringsAsFactors = FALSE)
write.csv(people, "people_r_write_csv.csv", row.names = FALSE, fileEncoding = "UTF-8")
fwrite(people, "people_r_fwrite.csv")
R
# The spreadsheet program's headless text export of the Python file, in
# UTF-8, UTF-16 and windows-1252 (character sets 76, 65535 and 1).
work=$(mktemp -d)
cp people_python.csv "$work/people.csv"
profile="-env:UserInstallation=file://$work/profile"
HOME=$work soffice "$profile" --headless --infilter="CSV:44,34,76,1" --convert-to ods --outdir "$work" "$work/people.csv"
for set in 76:utf8 65535:utf16 1:cp1252; do
  mkdir -p "$work/${set#*:}"
  HOME=$work soffice "$profile" --headless --convert-to "csv:Text - txt - csv (StarCalc):44,34,${set%%:*},1" \
    --outdir "$work/${set#*:}" "$work/people.ods"
  cp "$work/${set#*:}/people.csv" "people_office_${set#*:}.csv"
done
rm -rf "$work"
