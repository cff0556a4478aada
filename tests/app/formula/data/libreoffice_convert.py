# The expected values of the unit conversion tests: LibreOffice Calc 7.4
# headless through its Python bridge (/usr/bin/python3 with python3-uno):
# =CONVERT(1;unit;base unit of its category) for each unit of the table,
# and the prefix and temperature cases; prints C++ table rows.
import json, subprocess, sys, time, uno
from com.sun.star.beans import PropertyValue
units = json.load(open(sys.argv[1]))
base = {1: "C", 2: "g", 3: "m", 4: "yr", 5: "Pa", 6: "J", 7: "W", 8: "T", 9: "l", 10: "m2", 11: "m/s", 12: "bit"}
extra = [(1, "dam", "m"), (1, "dm", "m"), (1, "mi", "m"), (1, "min", "yr"), (1, "cm3", "l"), (1, "cL", "l"),
         (1, "km", "mi"), (1, "atm", "N"), (1, "mK", "K"), (1, "mK", "C"), (100, "C", "F"), (0, "K", "C"),
         (1, "kK", "K"), (1, "kmi", "m"), (1, "kyr", "yr"), (1, "KM", "m"), (1, "g", "m"),
         (300, "K", "F"), (-40, "F", "C"), (10, "Reau", "C"), (500, "Rank", "K"), (1, "km2", "m2"), (1, "Gbyte", "bit")]
p = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore",
                      "--accept=socket,host=localhost,port=2003;urp;", "-env:UserInstallation=file:///tmp/quorvel-lo-profile"])
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
for i in range(60):
    try:
        ctx = resolver.resolve("uno:socket,host=localhost,port=2003;urp;StarOffice.ComponentContext")
        break
    except Exception:
        time.sleep(1)
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
hidden = PropertyValue(); hidden.Name = "Hidden"; hidden.Value = True
doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
sheet = doc.Sheets.getByIndex(0)
force = {"N", "dyn", "dy", "lbf", "pond"}
cases = [(1, u, "N" if u in force else base[c]) for c, u, f, pre in units] + extra
for i, (v, a, b) in enumerate(cases):
    sheet.getCellByPosition(0, i).FormulaLocal = '=CONVERT(%r;"%s";"%s")' % (v, a, b)
doc.calculateAll()
for i, (v, a, b) in enumerate(cases):
    cell = sheet.getCellByPosition(0, i)
    if cell.getError() != 0:
        print('{%r, u"%s", u"%s", kNoValue},' % (float(v), a, b))
    else:
        print('{%r, u"%s", u"%s", %r},' % (float(v), a, b, cell.getValue()))
doc.close(True)
try:
    desktop.terminate()
except Exception:
    pass
p.wait(timeout=30)
