#!/usr/bin/python3
"""Lists the workbooks of a folder that openpyxl (Debian's python3-openpyxl) opens, one name a
line, each tried in a child process with 30 seconds and 3 GiB. The XLSX corpus test reads the
list (tests/data/xlsx_poi_opened_by_peers.txt): every file on it must load.

Usage: list_xlsx_opened_by_openpyxl.py FOLDER > tests/data/xlsx_poi_opened_by_peers.txt
"""
import os
import resource
import signal
import sys

import openpyxl


def opens(path):
    pid = os.fork()
    if pid == 0:
        signal.alarm(30)
        resource.setrlimit(resource.RLIMIT_AS, (3 << 30, 3 << 30))
        try:
            openpyxl.load_workbook(path)
        except Exception:  # noqa: BLE001 - any failure means "does not open"
            os._exit(1)
        os._exit(0)
    _, status = os.waitpid(pid, 0)
    return status == 0


def main():
    folder = sys.argv[1]
    print("# Workbooks of the xlsx-poi corpus that openpyxl opens (tools/list_xlsx_opened_by_openpyxl.py).")
    for name in sorted(os.listdir(folder)):
        if name.endswith(".xlsx") and opens(os.path.join(folder, name)):
            print(name, flush=True)


if __name__ == "__main__":
    main()
