* Writes survey.sav, the PSPP fixture of the SPSS import tests.
* Run once by hand: pspp make_survey.sps > survey_listing.txt
DATA LIST LIST /id (F4.0) age (F5.1) name (A12) born (DATE11) seen (ADATE10) span (TIME10) stamp (DATETIME20) lag (DTIME12) note (A300).
BEGIN DATA
1 34.5 "Anna" 12-MAR-1990 03/14/2020 36:30:00 "01-JAN-2000 12:30:00" "2 03:00:00" "short"
2 . "" 01-JAN-1801 12/31/1999 00:00:10 "15-OCT-1582 00:00:00" "0 00:00:01" ""
3 99 "Bob" . . . . . "x"
END DATA.
VARIABLE LABELS id "Respondent" age "Age in years" name "First name" lag "Delay".
VALUE LABELS id 1 "first" 2 "second" /name "Anna" "the first".
MISSING VALUES age (99).
VARIABLE ALIGNMENT id (LEFT) age (RIGHT) name (CENTER).
VARIABLE WIDTH id (6) age (9) name (14).
COMPUTE note = CONCAT(RTRIM(note), "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy").
SAVE OUTFILE="survey.sav" /COMPRESSED.
DISPLAY DICTIONARY.
LIST.
