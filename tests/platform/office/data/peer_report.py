# What python3-docx reads from peer_report.docx: paragraphs with their
# styles and bold runs, the table's cells, the section's orientation.
import docx
d = docx.Document('peer_report.docx')
for p in d.paragraphs:
    bold = [r.text for r in p.runs if r.bold]
    print('paragraph', repr(p.style.name), repr(p.text), 'bold', bold)
for t in d.tables:
    for row in t.rows:
        print('row', [c.text for c in row.cells])
for s in d.sections:
    print('section', s.orientation, s.page_width, s.page_height)
