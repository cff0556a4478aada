#!/bin/sh
# Run by hand from this folder. mixed.csv is the source; LibreOffice makes
# the workbook mixed_libreoffice.xlsx of it (its text columns, a column of
# numbers and texts, a text of 263 characters). Our SPSS export of that
# workbook (SpssFile.ColumnsThatHoldTextsAreWrittenAsStringVariables, run
# with QV_SPSS_PEER_COPY=$PWD) is mixed_ours.sav, and PSPP's csv of it is
# mixed_ours_pspp.csv. Needs libreoffice-calc-nogui and pspp.
set -e
work=$(mktemp -d)
HOME=$work soffice "-env:UserInstallation=file://$work/profile" --headless --infilter="CSV:44,34,76,1" \
  --convert-to xlsx --outdir "$work" mixed.csv
cp "$work/mixed.xlsx" mixed_libreoffice.xlsx
rm -rf "$work"
#   QV_SPSS_PEER_COPY=$PWD ../../../../../build/tests/io_tests --gtest_filter='SpssFile.ColumnsThatHold*'
[ -f mixed_ours.sav ] && pspp-convert mixed_ours.sav mixed_ours_pspp.csv
