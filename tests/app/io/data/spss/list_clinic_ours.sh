#!/bin/sh
# Run by hand: hands our OpenDocument export of clinic.sav to pandas and
# keeps what it reads in clinic_ours_pandas.csv. Needs python3-pandas.
#   QV_SPSS_PEER_COPY=$PWD/tests/app/io/data/spss build/tests/io_tests --gtest_filter='TimeColumns.*'
#   sh tests/app/io/data/spss/list_clinic_ours.sh
set -e
cd "$(dirname "$0")"
/usr/bin/python3 -c '
import sys, pandas
pandas.read_excel("clinic_ours.ods", engine="odf").to_csv(sys.stdout, index=False)
' > clinic_ours_pandas.csv
