#!/usr/bin/python3
"""Writes tests/data/xlsx_peers/openpyxl_empty_relationship_ids.xlsx:

    tools/make_xlsx_empty_id_fixture.py OUTPUT_DIR

LibreOffice converts tests/data/xls/fixtures/xlwt_external_name.xls (names of cells of three other
workbooks) to XLSX, openpyxl adds a second sheet "Second" and saves it, and then three relationship
IDs are emptied (r:id="", as some producers write them): the second sheet's, the second
externalReference's and the third link part's externalBook's.
"""
import os
import subprocess
import sys
import tempfile
import zipfile

import openpyxl


def main():
    target = sys.argv[1]
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'xls', 'fixtures',
                          'xlwt_external_name.xls')
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(['soffice', '--headless', '--convert-to', 'xlsx', '--outdir', work, source], check=True,
                       stdout=subprocess.DEVNULL)
        book = openpyxl.load_workbook(os.path.join(work, 'xlwt_external_name.xlsx'))
        book.create_sheet('Second')['A1'] = 'second sheet'
        saved = os.path.join(work, 'saved.xlsx')
        book.save(saved)
        os.makedirs(target, exist_ok=True)
        with zipfile.ZipFile(saved) as zin, \
                zipfile.ZipFile(os.path.join(target, 'openpyxl_empty_relationship_ids.xlsx'), 'w', zipfile.ZIP_DEFLATED) as zout:
            for item in zin.infolist():
                data = zin.read(item.filename)
                if item.filename == 'xl/workbook.xml':
                    data = replace_once(data, b'name="Second" sheetId="2" state="visible" r:id="rId2"',
                                        b'name="Second" sheetId="2" state="visible" r:id=""')
                    data = replace_once(data, b'r:id="rId4"', b'r:id=""')
                elif item.filename == 'xl/externalLinks/externalLink3.xml':
                    data = replace_once(data, b'r:id="rId1"', b'r:id=""')
                zout.writestr(item, data)


def replace_once(data, old, new):
    if data.count(old) != 1:
        sys.exit('not found once: %r' % old)
    return data.replace(old, new)


if __name__ == '__main__':
    main()
