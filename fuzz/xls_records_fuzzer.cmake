# Seeds in corpus/xls_records: small BIFF8 record streams made by tools/make_xls_fuzz_seeds.py
# (globals with fonts, formats, XFs, names and strings; cells of every kind, formulas, shared and
# array formulas, rows, columns, merges, views, page setup; an embedded chart substream) and
# objects.biff, a sheet our writer saved with a comment, pictures (PNG and EMF), a text box,
# hyperlinks of three kinds and two conditional formats (drawing, OBJ, TXO, NOTE, HLINK, CONDFMT,
# CF and FEATHDR records); libreoffice_print_area.biff, LibreOffice's stream with the print area
# and print titles written twice (once as built-in names, once under their spelt-out captions).
hx_add_fuzz_target(xls_records_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/xls_records_fuzzer.cpp DEPS spreadsheet_units CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/xls_records MUTATIONS 1500)
