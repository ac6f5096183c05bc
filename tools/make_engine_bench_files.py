#!/usr/bin/python3
"""Writes the workbooks of the engine-speed benchmark (bench/engine_speed_bench.cpp).

Usage: make_engine_bench_files.py OUTPUT_DIR

Makes, through tools/make_xlsx_bench_files.py (so that the shared workbooks are the same bytes as
the XLSX load benchmark's):
- cells_1m.xlsx and formulas_600k.xlsx, the XLSX load benchmark's workbooks;
- cells_10k.xlsx: the first 1,000 rows of cells_1m.xlsx (10,000 cells);
- formulas_600k_inputs.xlsx: formulas_600k.xlsx with its two input columns only (the same
  100,000 rows of numbers, no formula), so that a peak with the formulas minus the peak of this
  file is what the formulas cost.
"""
import importlib.util
import inspect
import os
import sys


def load_generator():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_xlsx_bench_files.py")
    spec = importlib.util.spec_from_file_location("make_xlsx_bench_files", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def write_cells(generator, path, rows):
    if "rows" in inspect.signature(generator.write_cells).parameters:
        generator.write_cells(path, rows)
        return
    saved = generator.ROWS
    generator.ROWS = rows
    try:
        generator.write_cells(path)
    finally:
        generator.ROWS = saved


def write_formula_inputs(generator, path):
    # The input columns A and B exactly as write_formulas writes them.
    def cell(r, c, ref):
        if c == 0:
            return '<c r="%s"><v>%r</v></c>' % (ref, r * 0.5)
        return '<c r="%s"><v>%d</v></c>' % (ref, r % 97)

    generator.save(path, "Formulas", generator.sheet_xml(generator.ROWS, 2, cell), generator.Strings())


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    generator = load_generator()
    generator.write_cells(os.path.join(out, "cells_1m.xlsx"))
    generator.write_formulas(os.path.join(out, "formulas_600k.xlsx"))
    write_cells(generator, os.path.join(out, "cells_10k.xlsx"), 1000)
    write_formula_inputs(generator, os.path.join(out, "formulas_600k_inputs.xlsx"))


if __name__ == "__main__":
    main()
