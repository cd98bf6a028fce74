"""Prints a workbook as JSON: its sheets in order, each with its rows of typed cells."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1], read_only=False)
sheets = []
for sheet in book.worksheets:
    rows = []
    for row in sheet.iter_rows():
        cells = []
        for cell in row:
            if cell.value is None:
                cells.append(None)
            elif cell.data_type == "n":
                cells.append({"n": cell.value})
            else:
                cells.append({"s": str(cell.value), "type": cell.data_type})
        rows.append(cells)
    # openpyxl reports one empty row for a sheet without any; count the cells instead.
    if all(all(c is None for c in r) for r in rows):
        rows = []
    sheets.append({"name": sheet.title, "rows": rows})
print(json.dumps({"sheets": sheets}, ensure_ascii=False))
