* Run by hand on the file that the writing test writes (QV_KEEP_SPSS_FILE):
*   pspp -o written_table.csv written_table.sps
GET FILE='/tmp/wt/written_table.sav'.
DISPLAY DICTIONARY.
FORMATS Born Clock At (F14.0) Größe (F8.2).
LIST.
