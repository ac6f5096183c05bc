#!/usr/bin/python3
"""Dumps the conditional-format rules of XLSX workbooks as openpyxl (Debian's python3-openpyxl)
reads them.

Usage: dump_xlsx_conditional_formats_with_openpyxl.py INPUT_DIR OUTPUT_DIR
       dump_xlsx_conditional_formats_with_openpyxl.py WORKBOOK      (the lines on standard output)

One text file per workbook that has rules (the workbook's name with ".txt"), one line per rule,
the rules of each sheet in priority order (fields separated by tabs):
    rule  sheet-index  ranges  type  operator  formulas  stopIfTrue  details
formulas are joined by "|"; details depend on the type:
    style-based rules  font=BOLD,ITALIC,UNDERLINE,STRIKE,COLOR fill=COLOR (the differential style)
    aboveAverage       above=0|1 equal=0|1 stdDev=N|-
    top10              rank=N percent=0|1 bottom=0|1
    colorScale         cfvo=TYPE:VALUE,... color=COLOR,...
    dataBar            cfvo=TYPE:VALUE,... color=COLOR
    iconSet            iconSet=NAME reverse=0|1 showValue=0|1 cfvo=TYPE:VALUE:GTE,...
Colours are "aarrggbb" in lower case, "-" when not given as RGB; texts have backslash, tab and
line breaks escaped. openpyxl reads only the rules of the sheet body, not those of the 2010
extension list. A workbook openpyxl cannot read is left out (with WORKBOOK: exit status 1).
"""
import os
import sys

import openpyxl

STYLE_BASED = {"cellIs", "expression", "containsText", "notContainsText", "beginsWith", "endsWith", "containsBlanks",
               "notContainsBlanks", "containsErrors", "notContainsErrors", "duplicateValues", "uniqueValues",
               "aboveAverage", "top10", "timePeriod"}


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def color(value):
    if value is None or getattr(value, "type", None) != "rgb" or not isinstance(value.rgb, str) or value.rgb == "00000000":
        return "-"
    return value.rgb.lower()


def flag(value):
    return "1" if value else "0"


def text(value):
    return "-" if value is None else escape(str(value))


def number(value):
    """openpyxl reads a stop's value as a float when it can: whole numbers are shown without ".0"."""
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return text(value)


def cfvo(entries, with_gte=False):
    parts = []
    for entry in entries or []:
        part = f"{entry.type}:{number(entry.val)}"
        if with_gte:
            part += ":" + flag(entry.gte is None or entry.gte)
        parts.append(part)
    return ",".join(parts)


def details(rule):
    if rule.type == "colorScale" and rule.colorScale is not None:
        scale = rule.colorScale
        return f"cfvo={cfvo(scale.cfvo)} color={','.join(color(c) for c in scale.color)}"
    if rule.type == "dataBar" and rule.dataBar is not None:
        return f"cfvo={cfvo(rule.dataBar.cfvo)} color={color(rule.dataBar.color)}"
    if rule.type == "iconSet" and rule.iconSet is not None:
        icons = rule.iconSet
        name = icons.iconSet or "3TrafficLights1"
        show = icons.showValue is None or icons.showValue
        return f"iconSet={name} reverse={flag(icons.reverse)} showValue={flag(show)} cfvo={cfvo(icons.cfvo, True)}"
    result = []
    if rule.type == "aboveAverage":
        above = rule.aboveAverage is None or rule.aboveAverage
        result.append(f"above={flag(above)} equal={flag(rule.equalAverage)} stdDev={text(rule.stdDev)}")
    elif rule.type == "top10":
        result.append(f"rank={text(rule.rank if rule.rank is not None else 10)} percent={flag(rule.percent)} bottom={flag(rule.bottom)}")
    if rule.type in STYLE_BASED:
        dxf = rule.dxf
        font = dxf.font if dxf is not None else None
        fill = dxf.fill if dxf is not None else None
        if font is not None:
            font_text = ",".join([flag(font.b), flag(font.i), flag(font.u), flag(font.strike), color(font.color)])
        else:
            font_text = "-"
        fill_color = "-"
        if fill is not None:
            # A differential fill keeps its colour in bgColor; fgColor when only that is given.
            back = color(getattr(fill, "bgColor", None))
            fill_color = back if back != "-" else color(getattr(fill, "fgColor", None))
        result.append(f"font={font_text} fill={fill_color}")
    return " ".join(result)


def dump(path):
    workbook = openpyxl.load_workbook(path)
    lines = []
    for index, sheet in enumerate(workbook.worksheets):
        rules = []
        for formatting in sheet.conditional_formatting:
            for rule in formatting.rules:
                rules.append((rule.priority if rule.priority is not None else 0, len(rules), str(formatting.sqref), rule))
        for _, _, ranges, rule in sorted(rules, key=lambda item: (item[0], item[1])):
            formulas = "|".join(escape(str(f)) for f in (rule.formula or []))
            lines.append("\t".join(["rule", str(index), ranges, rule.type or "-", rule.operator or "-", formulas,
                                    flag(rule.stopIfTrue), details(rule)]))
    return lines


def main(arguments):
    if len(arguments) == 1:
        try:
            lines = dump(arguments[0])
        except Exception as error:  # noqa: BLE001 - reported to the caller
            print(f"!error\t{error}")
            return 1
        sys.stdout.write("".join(line + "\n" for line in lines))
        return 0
    source, target = arguments
    os.makedirs(target, exist_ok=True)
    for name in sorted(os.listdir(source)):
        if not name.endswith(".xlsx"):
            continue
        try:
            lines = dump(os.path.join(source, name))
        except Exception:  # noqa: BLE001 - a workbook openpyxl refuses is left out
            continue
        if lines:
            with open(os.path.join(target, name + ".txt"), "w", encoding="utf-8", newline="\n") as out:
                out.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
