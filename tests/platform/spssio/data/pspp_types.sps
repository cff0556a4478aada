* Made with PSPP: every kind of variable the reader must take.
DATA LIST LIST /id (F4.0) grp (F2.0) code (A3) score (F8.2) born (DATE11) visit (ADATE10)
  clock (TIME8) stamp (DATETIME20) note (A300).
BEGIN DATA
1 1 "a" 12.5 "01-JAN-1801" "10/15/1582" "00:00:00" "15-OCT-1582 00:00:00" "Zoë Ünal"
2 2 "b" -3.25 "31-DEC-1999" "02/29/2000" "12:30:15" "01-JAN-2001 23:59:59" "short"
3 9 "zz" 999 "15-OCT-1582" "12/31/2023" "23:59:59" "29-FEB-2024 06:07:08" "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxé"
4 . "" . . . . . ""
END DATA.
VARIABLE LABELS id 'Case number' grp 'Treatment group' code 'Short code' score 'Test score (points)'
  born 'Date of birth' visit 'Visit day' clock 'Time of day' stamp 'Recorded at' note 'Free text note'.
VALUE LABELS grp 1 'Control' 2 'Treatment' 9 'Not known'
  /code 'a' 'Alpha' 'b' 'Beta' 'zz' 'Unknown'
  /note 'short' 'A short note'.
MISSING VALUES grp (9) score (LO THRU -100, 999) code ('zz').
VARIABLE ALIGNMENT code (CENTER) score (LEFT).
VARIABLE WIDTH score (12) note (40).
VARIABLE LEVEL grp (NOMINAL) id (ORDINAL).
SAVE OUTFILE='pspp_types.sav' /COMPRESSED.
DISPLAY DICTIONARY.
* The values as numbers, for comparing without formats.
FORMATS born visit clock stamp (F14.0) score (F8.2).
LIST.
