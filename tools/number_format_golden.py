#!/usr/bin/env python3
"""Builds the golden table of number format codes times values.

Writes every (code, value) pair into one cell of a workbook, lets Gnumeric's ssconvert
(apt-get install gnumeric) render the cells as displayed text, and stores the pairs with the
rendered text in tests/data/number_formats/golden_table.tsv. Run it only to regenerate the table;
the tests read the stored file and never need ssconvert.

    python3 tools/number_format_golden.py [--ssconvert PATH]
"""
import argparse
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape, quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "number_formats", "golden_table.tsv")

NUMBERS = [0, 1, -1, 0.5, 1234.5678, -1234.5678, 0.001, 1234567, 0.245, 2.675]
DATES = [0.75, 1, 59, 60, 61, 45000, 45000.5, 45000.999994, 2958465.5]
TIMES = [0, 0.25, 0.5, 0.75, 1.5, 0.0001, 0.999999, 0.5 + 0.6 / 86400, 2.25]

# (code, values); a value is a number, a str (text cell) or a bool.
CASES = [
    # digit placeholders, decimal separator, grouping, display factor, percent
    ("0", NUMBERS), ("0.00", NUMBERS), ("#", [0, 0.4, 5, 1234.5]), ("#.##", [0, 1.5, 1, 12.345]),
    ("?.??", [1.5, 12.25, 0]), ("00000", [123, -1, 0]), ("#,##0", NUMBERS), ("#,##0.00", NUMBERS),
    ("#,0", [1234, 5, 1234567]), ("0,000", [5, 12345]), ("0.0,", [12345, 999]), ("0.0,,", [12345678, 1500000]),
    ("0%", [0.5, 0.123, -0.07, 0]), ("0.00%", [0.1234, 1]), (".00", [12.5, 0.5]), ("0-0", [1234, 5]),
    ("000-0000", [5551234]),
    # exponents
    ("0.00E+00", [12345, 0.000123, 1e120, 0, -12345, 9.999]), ("0.00E-00", [12345, 0.000123]),
    ("0E+0", [12345, 0.5]), ("##0.0E+0", [12345, 0.00012, 1, 1234.567, 1000000, 999.96, 0.5, -1234.567]), ("#0.0E+0", [12345, 1234]), ("0.###E+00", [1.5, 123456]),
    # fractions
    ("# ?/?", [1.5, 2, 0.5, -1.5, 0.999, 0, -1, -0.9999, 1]), ("# ??/??", [0.333, 3.14159265, 12.125]), ("?/?", [0, 1.5, 0.75]),
    ("# ?/16", [1.5, 0.3, 2]), ("# ?/4", [0.25, 1.6]), ("# ???/???", [3.14159265, 0.1]), ("0 ?/8", [2.125, 2.1]),
    ("??/??", [0.6875, 1.25]),
    # literals: backslash, quotes, fill, space-as-wide-as
    ("0\\x", [5]), ("\"$\"#,##0.00", [1234.5, -3]), ("#,##0 \"kg\"", [1500]), ("\"Total: \"0", [7]),
    ("_(0_)", [5, -5]), ("0*-", [5]), ("**0", [5]), ("$#,##0", [1234]), ("(0)", [3]), ("0 ;(0)", [3, -3]),
    # text and General
    ("@", [12.5, "abc", True]), ("\"<\"@\">\"", ["abc", 5]), ("General", [123.456, 1.0 / 3, 123456789012, 0.00000000001234, 0, -2.5, "txt", True, False]),
    ("\"x\"General", [5, "t"]), ("General\" units\"", [12]),
    # sections
    ("0;0", [5, -5, 0]), ("0;(0)", [-5, 5]), ("0;-0;\"zero\"", [0, 3, -3]), ("0.0;-0.0;\"zero\";@", [3, -3, 0, "s"]),
    ("0;0;0;\"text\"", ["abc", 1]), ("0;;0", [-5, 5]), ("#,##0.00;[Red]-#,##0.00", [-1234.5, 1234.5]),
    ("0;0;", [0, 5]),
    # brackets: colours, palette, locales, conditions, elapsed times
    ("[Red]0.00", [1.5, -1.5]), ("[Blue]0;[Red]-0", [1, -1]), ("[Green]0", [1]), ("[Color3]0", [1]),
    ("[Color10]0", [1]), ("[Color57]0", [1]), ("[$\u20ac-407]#,##0.00", [1234.5]), ("[$$-409]#,##0.00", [-1234.5]),
    ("[$-409]h:mm AM/PM", [0.75]), ("[>100]\"big\";\"small\"", [500, 5, -500]),
    ("[<=9999999]###-####;(###) ###-####", [5551234, 8005551234]), ("[<0]\"neg\";\"pos\"", [-1, 1]),
    ("[>=100][Red]0;[Blue]0", [150, 50, -50]), ("[<-5]0;0", [-10, -3, 3]), ("[<0]0;0", [-3, 3]),
    ("[>-5]0;0", [-3, -10]), ("[>100]0;[<-100]0;0", [500, -500, -5, 5]), ("[>100]0;0;0", [500, -5, 0, 5]),
    ("[=1]\"one\";0", [1, -2]), ("[h]:mm:ss", TIMES), ("[mm]:ss", [0.125, 1.5]), ("[ss]", [0.01, 1]),
    ("[hh]:mm", [2.25]),
    # dates
    ("m/d/yy", DATES), ("d-mmm-yyyy", DATES), ("yyyy-mm-dd", [1, 45000]), ("dddd", [45000, 1, 45003]),
    ("ddd d mmmm", [45000, 45300]), ("mmmmm", [45000, 45300]), ("dd/mm/yyyy", [45000, 60]), ("d", [0, 1, 60]),
    ("dd", [0.5, 31]), ("mmm yy", [45000]), ("yyyy", [0, 45000]), ("m/d/yyyy h:mm", [45000.5, 61.25]),
    ("e", [45000]), ("b", [45000]), ("bbbb", [45000]), ("ggg e", [45000]),
    # times
    ("h:mm", TIMES), ("hh:mm:ss", TIMES), ("h:mm AM/PM", TIMES), ("h:mm:ss a/p", TIMES), ("h:mm A/P", [0.75]),
    ("mm:ss", [0.01, 0.5]), ("mm:ss.0", [1.25 / 1440, 0.5]), ("mm:ss.00", [0.5 / 86400 + 0.004 / 86400]),
    ("hh:mm:ss.000", [0.123456]),
    ("mm/dd/yyyy hh:mm:ss.00", [4018 + 86399.999 / 86400, 45000 + 0.4444 / 86400]), ("[hh]:mm:ss.00", [86399.999 / 86400, 1 + 3599.996 / 86400]),
    ("[mm]:ss.00", [86399.999 / 86400, 59.996 / 86400]), ("[ss].00", [86399.999 / 86400, 0.996 / 86400]), ("hh:mm:ss.0", [59.96 / 86400]), ("h \"h\" m \"min\"", [0.51]), ("AM/PM h", [0.75]),
]


def cell_xml(row, value):
    if isinstance(value, bool):
        return '<gnm:Cell Row="%d" Col="0" ValueType="20">%s</gnm:Cell>' % (row, "TRUE" if value else "FALSE")
    if isinstance(value, str):
        return '<gnm:Cell Row="%d" Col="0" ValueType="60">%s</gnm:Cell>' % (row, escape(value))
    return '<gnm:Cell Row="%d" Col="0" ValueType="40">%s</gnm:Cell>' % (row, repr(float(value)))


def value_text(value):
    if isinstance(value, bool):
        return "b", "TRUE" if value else "FALSE"
    if isinstance(value, str):
        return "s", value
    return "n", repr(float(value))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ssconvert", default="ssconvert")
    args = parser.parse_args()
    pairs = [(code, value) for code, values in CASES for value in values]
    styles = []
    cells = []
    for row, (code, value) in enumerate(pairs):
        styles.append('<gnm:StyleRegion startCol="0" startRow="%d" endCol="0" endRow="%d"><gnm:Style Format=%s/></gnm:StyleRegion>'
                      % (row, row, quoteattr(code)))
        cells.append(cell_xml(row, value))
    workbook = ('<?xml version="1.0" encoding="UTF-8"?>\n<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
                '<gnm:SheetNameIndex><gnm:SheetName>S</gnm:SheetName></gnm:SheetNameIndex><gnm:Sheets><gnm:Sheet>'
                '<gnm:Name>S</gnm:Name><gnm:MaxCol>0</gnm:MaxCol><gnm:MaxRow>%d</gnm:MaxRow><gnm:Styles>%s</gnm:Styles>'
                '<gnm:Cells>%s</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>\n'
                % (len(pairs) - 1, "\n".join(styles), "\n".join(cells)))
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "cases.gnumeric")
        target = os.path.join(tmp, "cases.txt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(workbook)
        subprocess.run([args.ssconvert, "--export-type=Gnumeric_stf:stf_assistant",
                        "-O", "format=preserve quoting-mode=never eol=unix charset=UTF-8 locale=C", source, target],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(target, encoding="utf-8") as f:
            lines = f.read().split("\n")
    if len(lines) < len(pairs):
        sys.exit("ssconvert wrote %d lines for %d cells" % (len(lines), len(pairs)))
    version = subprocess.run([args.ssconvert, "--version"], capture_output=True, text=True).stdout.strip().splitlines()
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("# Format codes times values as rendered by %s. Columns: code, value kind (n number, s text,\n"
                "# b Boolean), value, displayed text. Generated by tools/number_format_golden.py.\n"
                % (version[0] if version else "ssconvert"))
        for (code, value), text in zip(pairs, lines):
            kind, shown = value_text(value)
            # The program writes negative numbers with U+2212 MINUS SIGN; we write "-".
            text = text.replace("\u2212", "-")
            f.write("%s\t%s\t%s\t%s\n" % (code, kind, shown, text))
    print("wrote %d rows to %s" % (len(pairs), OUT))


if __name__ == "__main__":
    main()
