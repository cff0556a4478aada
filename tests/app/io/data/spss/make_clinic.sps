* Writes clinic.sav, the PSPP fixture of the SPSS import tests for values
* declared missing and for times of day.
* Run once by hand: pspp make_clinic.sps > clinic_listing.txt
DATA LIST LIST /id (F3.0) visit (TIME8) refused (F2.0) score (F5.1) dose (F4.0) reply (A4).
BEGIN DATA
1 08:30:00 0 12.5 10 "yes"
2 13:05:30 9 95 0 "NA"
3 23:59:59 1 99 999 "no"
4 00:00:00 8 90 -5 "n/a"
5 . 2 45.0 20 "yes"
END DATA.
VALUE LABELS refused 0 "none" 9 "refused" /score 99 "not measured" /reply "yes" "agreed".
MISSING VALUES refused (8, 9) /score (90 THRU 99) /dose (LO THRU 0, 999) /reply ("NA", "n/a").
SAVE OUTFILE="clinic.sav" /COMPRESSED.
DISPLAY DICTIONARY.
LIST.
