#!/bin/sh
# The text benchmark's file read and written by the peers, run by hand
# after io_text_file_bench has made /tmp/qv_text_bench.csv: Python's csv
# module (every field through float() where it reads as one), and R's
# data.table::fread/fwrite (with its threads and on one thread) and
# read.csv/write.csv. Figures go to standard
# output; nothing here runs in the tests.
set -e
file=${1:-${TMPDIR:-/tmp}/qv_text_bench.csv}
/usr/bin/python3 - "$file" <<'PY'
import csv, sys, time
path = sys.argv[1]
def value(text):
    try:
        return float(text)
    except ValueError:
        return text
start = time.perf_counter()
with open(path, newline="", encoding="utf-8") as f:
    rows = [[value(t) for t in row] for row in csv.reader(f)]
print("python csv read + float: %.2f s, %d rows" % (time.perf_counter() - start, len(rows)))
start = time.perf_counter()
with open(path + ".py.csv", "w", newline="", encoding="utf-8") as f:
    csv.writer(f).writerows(rows)
print("python csv write: %.2f s" % (time.perf_counter() - start))
PY
rm -f "$file.py.csv"
Rscript - "$file" <<'R'
library(data.table)
path <- commandArgs(trailingOnly = TRUE)[1]
t <- system.time(d <- fread(path))[["elapsed"]]
cat(sprintf("R fread: %.2f s, %d rows\n", t, nrow(d)))
t <- system.time(d <- fread(path, nThread = 1))[["elapsed"]]
cat(sprintf("R fread, one thread: %.2f s, %d rows\n", t, nrow(d)))
t <- system.time(fwrite(d, paste0(path, ".fw.csv")))[["elapsed"]]
cat(sprintf("R fwrite: %.2f s\n", t))
t <- system.time(fwrite(d, paste0(path, ".fw.csv"), nThread = 1))[["elapsed"]]
cat(sprintf("R fwrite, one thread: %.2f s\n", t))
t <- system.time(d <- read.csv(path))[["elapsed"]]
cat(sprintf("R read.csv: %.2f s, %d rows\n", t, nrow(d)))
t <- system.time(write.csv(d, paste0(path, ".wc.csv"), row.names = FALSE))[["elapsed"]]
cat(sprintf("R write.csv: %.2f s\n", t))
unlink(paste0(path, c(".fw.csv", ".wc.csv")))
R
