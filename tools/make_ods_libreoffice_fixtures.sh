#!/usr/bin/env bash
# Saves the ODS fixtures that LibreOffice makes (tests/data/ods/lo/) again with soffice:
#   lo/*.ods          workbooks of the corpus of the same name (xlsx-excel/, xlsx-poi/), in
#                     LibreOffice's own form, and the hand-made workbooks of lo/sources/*.fods and a
#                     few of tests/data/xlsx_peers/ saved by it;
#   lo/odf12/*.ods    the same corpus workbooks saved as ODF 1.2, which writes conditional formats
#                     only in the older form (style:map conditions of cell styles);
#   lo/partial/*.ods  workbooks holding what the reader leaves out with a warning (lines, charts, a
#                     linked table, formulas that do not read; external_two_sheets_of_one_book.ods:
#                     formulas over two sheets of one other workbook and one of a third, saved with
#                     the other workbooks' cells by a macro that loads it with its links updated);
#   lo/refused/*.ods  workbooks the reader refuses with a message of its own (encrypted.ods: saved
#                     with the password "secret" by a macro of the profile, as the command line cannot);
#   lo/xls/*.ods      workbooks of the XLS corpus (xls-poi/) of the same name (49761: a NaN number).
# objects_resaved.ods is tests/data/ods/objects.ods opened and saved by LibreOffice.
# Run from the repository root: bash tools/make_ods_libreoffice_fixtures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
CORPUS=${HX_CORPUS_DIR:-../shared/corpus}
OUT=tests/data/ods/lo
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# A profile of its own, so that the user's settings change nothing; the second one saves ODF 1.2.
mkdir -p "$WORK/default/user" "$WORK/odf12/user"
cat > "$WORK/odf12/user/registrymodifications.xcu" <<'XCU'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Save/ODF"><prop oor:name="DefaultVersion" oor:op="fuse"><value>4</value></prop></item>
</oor:items>
XCU

convert() {  # profile, output folder, files...
  local profile=$1 outdir=$2
  shift 2
  mkdir -p "$outdir"
  timeout 600 soffice -env:UserInstallation="file://$WORK/$profile" --headless --convert-to ods --outdir "$outdir" "$@" >/dev/null
}

originals=()
for f in "$OUT"/*.ods; do
  name=$(basename "$f" .ods)
  [ -f "$CORPUS/xlsx-excel/$name.xlsx" ] && originals+=("$CORPUS/xlsx-excel/$name.xlsx")
  [ -f "$CORPUS/xlsx-poi/$name.xlsx" ] && originals+=("$CORPUS/xlsx-poi/$name.xlsx")
done
convert default "$OUT" "${originals[@]}"
convert default "$OUT" "$CORPUS/xlsx-poi/test_conditional_formatting.xlsx" "$OUT"/sources/text_conditions.fods \
  "$OUT"/sources/number_styles.fods "$OUT"/sources/names_over_sheets.fods \
  "$OUT"/sources/dates_1904.fods "$OUT"/sources/early_date_times.fods tests/data/xlsx_peers/libreoffice_uncomputed_errors.xlsx \
  "$OUT"/sources/external_links.fods "$OUT"/sources/whole_names.fods "$OUT"/sources/default_styles.fods \
  "$OUT"/sources/database_ranges.fods
convert odf12 "$OUT/odf12" "$CORPUS"/xlsx-excel/cond_format0{1,3,5,7}.xlsx
convert default "$OUT/xls" "$CORPUS/xls-poi/49761.xls"
convert default "$OUT/partial" "$CORPUS/xlsx-excel/chart_bar01.xlsx" "$OUT"/sources/groups_and_lines.fods "$OUT"/sources/interchange.fods

# A password is given only through the document's store call: a Basic macro of the profile makes it.
mkdir -p "$WORK/default/user/basic/Standard"
cat > "$WORK/default/user/basic/Standard/Module1.xba" <<'XBA'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub SaveWithPassword(ASource As String, ATarget As String, APassword As String)
  Dim load(0) As New com.sun.star.beans.PropertyValue
  load(0).Name = &quot;Hidden&quot;
  load(0).Value = True
  Dim doc As Object
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(ASource), &quot;_blank&quot;, 0, load())
  Dim store(1) As New com.sun.star.beans.PropertyValue
  store(0).Name = &quot;FilterName&quot;
  store(0).Value = &quot;calc8&quot;
  store(1).Name = &quot;Password&quot;
  store(1).Value = APassword
  doc.storeToURL(ConvertToURL(ATarget), store())
  doc.close(True)
End Sub
Sub SaveWithLinks(ASource As String, ATarget As String)
  Dim load(1) As New com.sun.star.beans.PropertyValue
  load(0).Name = &quot;Hidden&quot;
  load(0).Value = True
  load(1).Name = &quot;UpdateDocMode&quot;
  load(1).Value = 3
  Dim doc As Object
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(ASource), &quot;_blank&quot;, 0, load())
  doc.calculateAll()
  Dim store(0) As New com.sun.star.beans.PropertyValue
  store(0).Name = &quot;FilterName&quot;
  store(0).Value = &quot;calc8&quot;
  doc.storeToURL(ConvertToURL(ATarget), store())
  doc.close(True)
End Sub
</script:module>
XBA
mkdir -p "$OUT/refused"
timeout 600 soffice -env:UserInstallation="file://$WORK/default" --headless \
  "macro:///Standard.Module1.SaveWithPassword(\"$PWD/$OUT/sources/encrypted.fods\",\"$PWD/$OUT/refused/encrypted.ods\",\"secret\")" >/dev/null

# The other workbooks as ODS files beside the one that refers to them by their full names; a
# profile of its own updates the links of the workbooks in that folder on loading.
mkdir -p "$WORK/links/user"
cat > "$WORK/links/user/registrymodifications.xcu" <<XCU
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="SecureURL" oor:op="fuse"><value><it>file://$WORK/books</it></value></prop></item>
</oor:items>
XCU
convert links "$WORK/books" "$OUT"/sources/regional_sales_figures.fods "$OUT"/sources/other_book.fods
cp "$WORK/default/user/basic/Standard/Module1.xba" "$WORK/links/user/basic/Standard/Module1.xba"
sed "s#@DIR@#$WORK/books#g" "$OUT"/sources/external_two_sheets_of_one_book.fods > "$WORK/books/external_two_sheets_of_one_book.fods"
timeout 600 soffice -env:UserInstallation="file://$WORK/links" --headless \
  "macro:///Standard.Module1.SaveWithLinks(\"$WORK/books/external_two_sheets_of_one_book.fods\",\"$PWD/$OUT/partial/external_two_sheets_of_one_book.ods\")" >/dev/null
