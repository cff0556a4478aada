#!/bin/sh
# Run by hand: hands the file our export test writes to PSPP and R haven
# and keeps what they list in ours_listing.txt. Needs pspp and r-cran-haven.
#   QV_SPSS_PEER_COPY=$PWD build/tests/io_tests --gtest_filter='SpssFile.OurExport*'
#   sh tests/app/io/data/spss/list_ours.sh ours.sav > tests/app/io/data/spss/ours_listing.txt
set -e
file=$1
printf 'GET FILE="%s".\nDISPLAY DICTIONARY.\nLIST.\n' "$file" > /tmp/list_ours.sps
echo "== pspp"
pspp -O format=txt /tmp/list_ours.sps
echo "== haven::read_sav"
Rscript -e 'library(haven); r <- read_sav(commandArgs(TRUE)[1]); print(lapply(r, attributes)); print(as.data.frame(r))' "$file"
