#!/usr/bin/python3
"""Reads an exported table back with readers independent of the program and prints it as JSON.

usage: read_export.py csv|html|rtf|xls|xlsx FILE
       read_export.py ole FILE STREAM      (length and SHA-256 of one stream of a compound file)

csv, html and rtf print {"rows": [[text, ...], ...]} (html adds "charset" and "title"); xls
(xlrd) and xlsx (openpyxl) print {"sheet": name, "log": reader warnings, "rows": [[[type, value,
format, bold], ...]]}.
"""
import csv
import hashlib
import html.parser
import json
import re
import subprocess
import sys


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return {"rows": [row for row in csv.reader(f, strict=True)]}


class HtmlTable(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell, self.charset, self.title, self.in_title = [], None, None, "", False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "meta" and "charset" in attrs:
            self.charset = attrs["charset"]
        elif tag == "title":
            self.in_title = True
        elif tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""
        elif tag == "br" and self.cell is not None:
            self.cell += "\n"

    def handle_endtag(self, tag):
        if tag == "title":
            self.in_title = False
        elif tag in ("td", "th"):
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.in_title:
            self.title += data
        elif self.cell is not None:
            self.cell += data


def read_html(path):
    parser = HtmlTable()
    with open(path, encoding="utf-8") as f:
        parser.feed(f.read())
    parser.close()
    return {"rows": parser.rows, "charset": parser.charset, "title": parser.title}


class UnrtfTable(html.parser.HTMLParser):
    """unrtf's HTML output. unrtf opens a <td> late when a cell starts with a non-ASCII
    character, so cells and rows are taken from their closing tags only."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.row, self.cell, self.in_table = [], [], "", False

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.in_table = True
        elif tag == "br":
            self.cell += "\n"

    def handle_endtag(self, tag):
        if tag == "td":
            self.row.append(self.cell)
            self.cell = ""
        elif tag == "tr":
            self.rows.append(self.row)
            self.row, self.cell = [], ""

    def handle_data(self, data):
        if self.in_table:
            # Line ends in unrtf's output are layout; a tab comes out as eight no-break spaces.
            self.cell += data.replace("\n", "").replace("\u00a0" * 8, "\t")


def read_rtf(path):
    out = subprocess.run(["unrtf", "--html", path], check=True, capture_output=True).stdout
    parser = UnrtfTable()
    parser.feed(out.decode("utf-8"))
    parser.close()
    return {"rows": parser.rows}


def read_xls(path):
    import io
    import xlrd

    log = io.StringIO()
    book = xlrd.open_workbook(path, formatting_info=True, logfile=log)
    sheet = book.sheet_by_index(0)
    rows = []
    for r in range(sheet.nrows):
        row = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            xf = book.xf_list[cell.xf_index]
            fmt = book.format_map[xf.format_key].format_str
            bold = book.font_list[xf.font_index].weight >= 700
            if cell.ctype == xlrd.XL_CELL_DATE:
                value = xlrd.xldate.xldate_as_datetime(cell.value, book.datemode).date().isoformat()
                row.append(["date", value, fmt, bold])
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                row.append(["number", cell.value, fmt, bold])
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                row.append(["text", cell.value, fmt, bold])
            else:
                row.append(["empty", "", fmt, bold])
        rows.append(row)
    return {"sheet": sheet.name, "sheets": book.nsheets, "log": log.getvalue(), "rows": rows}


def read_xlsx(path):
    import warnings
    import openpyxl

    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    rows = []
    for cells in sheet.iter_rows():
        row = []
        for cell in cells:
            fmt, bold, value = cell.number_format, bool(cell.font.b), cell.value
            if value is None:
                row.append(["empty", "", fmt, bold])
            elif cell.is_date:
                row.append(["date", value.date().isoformat(), fmt, bold])
            elif isinstance(value, (int, float)):
                row.append(["number", float(value), fmt, bold])
            else:
                row.append(["text", value, fmt, bold])
        rows.append(row)
    log = "\n".join(str(w.message) for w in caught)
    return {"sheet": sheet.title, "sheets": len(book.worksheets), "log": log, "rows": rows}


def read_ole(path, stream):
    from xlrd import compdoc

    import io

    log = io.StringIO()
    with open(path, "rb") as f:
        data = f.read()
    content = compdoc.CompDoc(data, logfile=log).get_named_stream(stream)
    return {"length": len(content), "sha256": hashlib.sha256(content).hexdigest(), "log": log.getvalue()}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "ole":
        result = read_ole(path, sys.argv[3])
    else:
        result = {"csv": read_csv, "html": read_html, "rtf": read_rtf, "xls": read_xls,
                  "xlsx": read_xlsx}[kind](path)
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
