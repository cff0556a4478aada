# The expected texts of the row and column deletion tests: LibreOffice Calc
# 7.4 headless through its Python bridge (/usr/bin/python3 with python3-uno):
# formulas in row 1 and row 10, rows 3 to 5 deleted; then column B deleted.
import subprocess, time, uno
from com.sun.star.beans import PropertyValue
p = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore",
                      "--accept=socket,host=localhost,port=2002;urp;", "-env:UserInstallation=file:///tmp/quorvel-lo-profile"])
ctx = None
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
for i in range(60):
    try:
        ctx = resolver.resolve("uno:socket,host=localhost,port=2002;urp;StarOffice.ComponentContext")
        break
    except Exception:
        time.sleep(1)
smgr = ctx.ServiceManager
desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
hidden = PropertyValue(); hidden.Name = "Hidden"; hidden.Value = True
formulas = ["=A4", "=SUM(A1:A10)", "=SUM(A3:A5)", "=SUM(A2:A4)", "=SUM(A4:A8)", "=SUM(A8:A4)", "=$A$4+$A$9", "=A2"]
doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
sheet = doc.Sheets.getByIndex(0)
# Unmoved cells in row 1 (columns B..), moved cells in row 10.
for i, f in enumerate(formulas):
    sheet.getCellByPosition(1 + i, 0).Formula = f
sheet.getCellByPosition(0, 9).Formula = "=A8"
sheet.getCellByPosition(1, 9).Formula = "=A4"
sheet.getCellByPosition(2, 9).Formula = "=A2"
sheet.Rows.removeByIndex(2, 3)
for i, f in enumerate(formulas):
    print("row1", f, "->", sheet.getCellByPosition(1 + i, 0).Formula)
for c, f in enumerate(["=A8", "=A4", "=A2"]):
    print("moved from row 10 to row 7:", f, "->", sheet.getCellByPosition(c, 6).Formula)
# Column B deleted: formulas in column A row 1..3.
doc2 = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
s2 = doc2.Sheets.getByIndex(0)
for i, f in enumerate(["=B1", "=C1", "=SUM(A1:C1)"]):
    s2.getCellByPosition(0, i).Formula = f
s2.Columns.removeByIndex(1, 1)
for i, f in enumerate(["=B1", "=C1", "=SUM(A1:C1)"]):
    print("column B deleted:", f, "->", s2.getCellByPosition(0, i).Formula)
doc.close(True); doc2.close(True)
try:
    desktop.terminate()
except Exception:
    pass
p.wait(timeout=30)
