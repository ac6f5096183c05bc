#!/usr/bin/python3
"""Compares the values openpyxl (Debian's python3-openpyxl) reads without calculating
(data_only=True: the cached results of formula cells) from pairs of XLSX workbooks.

Usage: compare_xlsx_values_with_openpyxl.py LIST
LIST holds one pair a line: ORIGINAL <TAB> SAVED.

For each pair one line is printed:
    ok      ORIGINAL  cells
    differ  ORIGINAL  sheet!A1  original-value  saved-value     (the first difference)
    !error  ORIGINAL  message                                   (a workbook openpyxl cannot read)
Numbers compare with a relative tolerance of 1e-12; dates compare as serial numbers of their
workbook's date system; an empty cell equals an empty text; the "_xHHHH_" escapes that openpyxl
leaves in texts stand for their characters.
"""
import datetime
import math
import multiprocessing
import os
import re
import sys

import openpyxl
from openpyxl.utils.datetime import to_excel


def decode(text):
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda match: chr(int(match.group(1), 16)), text)


def normal(value, epoch):
    if value is None:
        return ""
    if isinstance(value, bool):
        return value
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        try:
            return float(to_excel(value, epoch))
        except Exception:  # noqa: BLE001 - out of range dates compare as text
            return str(value)
    if isinstance(value, (int, float)):
        return float(value)
    return decode(str(value))


def same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        if math.isnan(a) or math.isnan(b):
            return math.isnan(a) and math.isnan(b)
        return abs(a - b) <= 1e-12 * max(1.0, abs(a), abs(b))
    return type(a) is type(b) and a == b


def cells(path):
    book = openpyxl.load_workbook(path, data_only=True)
    result = {}
    for sheet in book.worksheets:
        for row in sheet.iter_rows():
            for cell in row:
                value = normal(cell.value, book.epoch)
                if value != "":
                    result[(sheet.title, cell.coordinate)] = value
    return result


def compare(pair):
    original, saved = pair
    try:
        before = cells(original)
        after = cells(saved)
    except Exception as error:  # noqa: BLE001 - reported per workbook
        return "!error\t%s\t%s" % (original, str(error).replace("\t", " ").replace("\n", " "))
    for key in sorted(set(before) | set(after)):
        a, b = before.get(key, ""), after.get(key, "")
        if not same(a, b):
            return "differ\t%s\t%s!%s\t%r\t%r" % (original, key[0], key[1], a, b)
    return "ok\t%s\t%d" % (original, len(before))


def main():
    with open(sys.argv[1], encoding="utf-8") as lines:
        pairs = [tuple(line.rstrip("\n").split("\t")) for line in lines if line.strip()]
    # The workbooks are independent: a few processes share them.
    with multiprocessing.Pool(min(4, os.cpu_count() or 1)) as pool:
        for result in pool.imap(compare, pairs, chunksize=4):
            print(result, flush=True)


if __name__ == "__main__":
    main()
