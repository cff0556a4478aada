* Made with PSPP: a file whose texts are in windows-1252.
SET LOCALE='windows-1252'.
DATA LIST LIST /name (A10) amount (F6.2).
BEGIN DATA
"Müller" 1.5
"Café" 2
"€ 10" 3
END DATA.
VARIABLE LABELS name 'Straße' amount 'Betrag in €'.
VALUE LABELS name 'Café' 'Kaffee für alle' /amount 2 'zwei Äpfel'.
SAVE OUTFILE='pspp_cp1252.sav'.
DISPLAY DICTIONARY.
LIST.
