#!/usr/bin/env python3
"""Builds the comparison table of the financial, date and time, text, information, logical and
lookup worksheet functions.

Writes one formula per row (literal arguments, references to empty cells, and for the lookup and
reference functions references to a small fixed block of cells, DATA below) into a workbook, lets Gnumeric's ssconvert (apt-get install gnumeric) recalculate it, and stores every
formula with the kind and value of its result in tests/data/otherfuncs/golden_table.tsv. Run it
only to regenerate the table; the tests read the stored file and never need ssconvert.

    python3 tools/make_otherfuncs_golden.py [--ssconvert PATH]

Columns of the table: formula (without "="), kind (n number, s text, b Boolean, e error, z empty),
value.
Numbers are written with 17 significant digits; in texts a tab, a line feed and a backslash are
written as \\t, \\n and \\\\.

Gnumeric has no NETWORKDAYS.INTL and WORKDAY.INTL; for those rows it computes NETWORKDAYS and
WORKDAY with the same weekend as its 7-item weekend array (Sunday first), which is the same
calculation.
"""
import argparse
import csv
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "otherfuncs", "golden_table.tsv")

FINANCIAL = """
FV(0,10,-100)
FV(0.1,2,-100)
FV(-1,0,-100)
FV(-1,-1,-100)
FV(-2,1.5,-100)
FV(-2,3,-100)
FV(0.05,10,-100,-1000,1)
FV(0.05,10,-100,-1000,0)
FV(0.01,360,-500)
FV(-0.5,3,10,5)
FV(0.1,2,-100,0,2)
FV(0.06,12.5,-50,10,1)
PMT(0.1,2,100)
PMT(0,4,100)
PMT(0.1,0,100)
PMT(0.1,2,100,0,1)
PMT(0.005,360,200000)
PMT(0.05,10,1000,500,1)
PMT(0,4,100,20,1)
PMT(-0.05,10,1000)
PMT(0.1,-3,100)
IPMT(0.1,1,2,100)
PPMT(0.1,1,2,100)
IPMT(0.1,2,2,100)
PPMT(0.1,2,2,100)
IPMT(0.1,1,2,100,0,1)
PPMT(0.1,1,2,100,0,1)
IPMT(0.1,2,2,100,0,1)
PPMT(0.1,2,2,100,0,1)
IPMT(0,1,2,100)
PPMT(0,1,2,100)
IPMT(0.1,0,2,100)
IPMT(-1,1,2,100)
IPMT(0.1,3,2,100)
PPMT(0.1,3,2,100)
IPMT(0.05,5,10,1000,200,1)
PPMT(0.05,5,10,1000,200,1)
IPMT(0.1,2.5,4,100)
IPMT(0.1,1,0,100)
PPMT(0.08,10,10,-5000,0,2)
NPER(0.1,-100,500)
NPER(0,-100,500)
NPER(0,0,500)
NPER(-1,-100,500)
NPER(0.1,-10,500)
NPER(0.05,-100,1000,0,1)
NPER(0.05,100,-1000,500)
NPER(0.1,0,100)
NPER(0.01,-100,-1000,10000)
PV(0,10,-100)
PV(-1,2,-100)
PV(0.1,2,-100,0,2)
PV(0.1,2,-100,0,1)
PV(0.1,2,-100)
PV(0.05,10,-100,1000)
PV(0.05,10,-100,1000,1)
PV(0.08,20,500,0,-1)
NPV(0.1,110,121)
NPV(-1,5)
NPV(0.1,121,110)
NPV(0.08,-10000,3000,4200,6800)
NPV(0.1,{110,121})
NPV(0,1,2,3)
NPV(0.05,{1,2;3,4},5)
"""

DATES = """
DATE(0,1,1)
DATE(1900,1,1)
DATE(1900,3,1)
DATE(1900,2,28)
DATE(1900,2,29)
DATE(1900,1,0)
DATE(2008,14,1)
DATE(2008,1,0)
DATE(2008,1,1)
DATE(1899,12,31)
DATE(-1,1,1)
DATE(2008.9,2.9,3.9)
DATE(10000,1,1)
DATE(2008,-1,1)
DATE(9999,12,31)
DATE(2008,2,30)
DATEVALUE("2008-01-01")
DATEVALUE("1900-02-28")
DATEVALUE("1900-03-01")
DATEVALUE("1900-01-01")
DATEVALUE("12")
DATEVALUE(12)
DATEVALUE("abc")
DAY(60)
DAY(59)
DAY(0)
DAY(1)
DAY(32)
DAY(61)
DAY(39448)
DAY(39448.75)
DAY(-1)
DAY("2008-02-15")
MONTH(0)
MONTH(1)
MONTH(32)
MONTH(60)
MONTH(61)
MONTH(39507)
MONTH(-1)
YEAR(0)
YEAR(39448)
YEAR(2958465)
YEAR(-1)
DAYS(39500,39448)
DAYS(39448,39500)
DAYS(39448.9,39448.1)
HOUR(0.75)
HOUR(39448.999)
HOUR(-0.5)
MINUTE(0.5416666666666666)
MINUTE(0.0104166667)
SECOND(1.1574074074074073E-05)
SECOND(0.99999)
SECOND(0.5)
TIME(1,2,3)
TIME(25,0,0)
TIME(0,-1,0)
TIME(0,90,0)
TIME(12,0,0)
TIME(0,0,-1)
TIME(23,59,59)
TIMEVALUE("12:00:00")
TIMEVALUE("6:30 PM")
TIMEVALUE("2008-01-01 06:00")
EDATE(39478,1)
EDATE(39478,-13)
EDATE(39478,1.9)
EDATE(39448,0)
EDATE(-1,1)
EOMONTH(39448,0)
EOMONTH(39448,1)
EOMONTH(39448,-1)
EOMONTH(39448,-12.5)
EOMONTH(39507,12)
WEEKDAY(39448)
WEEKDAY(39448,1)
WEEKDAY(39448,2)
WEEKDAY(39447,3)
WEEKDAY(39448,3)
WEEKDAY(39448,4)
WEEKDAY(39448,11)
WEEKDAY(39448,12)
WEEKDAY(39448,13)
WEEKDAY(39448,14)
WEEKDAY(39448,15)
WEEKDAY(39448,16)
WEEKDAY(39448,17)
WEEKDAY(39448,18)
WEEKDAY(39452,2)
WEEKDAY(39453,3)
WEEKDAY(1)
WEEKDAY(0)
WEEKNUM(39448)
WEEKNUM(39448,2)
WEEKNUM(39448,11)
WEEKNUM(39448,16)
WEEKNUM(39448,21)
WEEKNUM(39813)
WEEKNUM(39813,2)
WEEKNUM(39813,21)
WEEKNUM(40181,21)
WEEKNUM(40181)
WEEKNUM(40181,2)
WEEKNUM(39448,3)
WEEKNUM(39550,12)
WEEKNUM(39550,13)
WEEKNUM(39550,14)
WEEKNUM(39550,15)
WEEKNUM(39550,17)
WEEKNUM(40544,1)
WEEKNUM(40544,21)
ISOWEEKNUM(40181)
ISOWEEKNUM(39448)
ISOWEEKNUM(39813)
ISOWEEKNUM(40543)
ISOWEEKNUM(39814)
ISOWEEKNUM(42369)
DAYS360(40574,40633)
DAYS360(40572,40633)
DAYS360(40574,40633,TRUE)
DAYS360(40602,40633)
DAYS360(40633,40574)
DAYS360(1,2)
DAYS360(39448,39813)
DAYS360(39507,39538)
DAYS360(39507,39538,TRUE)
DAYS360(39476,39507)
DAYS360(40602,40633,TRUE)
YEARFRAC(39448,39813)
YEARFRAC(39448,39813,1)
YEARFRAC(39448,39813,2)
YEARFRAC(39448,39813,3)
YEARFRAC(39448,39813,4)
YEARFRAC(39813,39448)
YEARFRAC(39813,39448,1)
YEARFRAC(39448,39813,5)
YEARFRAC(39448,39813,-1)
YEARFRAC(39448,40179,1)
YEARFRAC(39448,39507,1)
YEARFRAC(39508,39873,1)
YEARFRAC(39600,39950,1)
YEARFRAC(40179,40544,1)
YEARFRAC(39478,39507)
NETWORKDAYS(39448,39478)
NETWORKDAYS(39478,39448)
NETWORKDAYS(39448,39478,{39449,39449,39452})
NETWORKDAYS(39448,39448)
NETWORKDAYS(39452,39453)
NETWORKDAYS(-1,5)
NETWORKDAYS(39448,39813)
NETWORKDAYS(39813,39448,{39449,39813})
NETWORKDAYS.INTL(39448,39478,"1111111")
NETWORKDAYS.INTL(39448,39478,"0000011")
NETWORKDAYS.INTL(39448,39478,7)
NETWORKDAYS.INTL(39448,39478,11)
NETWORKDAYS.INTL(39448,39478,3)
NETWORKDAYS.INTL(39448,39478,8)
NETWORKDAYS.INTL(39448,39478,"000001")
NETWORKDAYS.INTL(39448,39478,"0000012")
NETWORKDAYS.INTL(39448,39478,1,{39449})
NETWORKDAYS.INTL(39448,39448,"0100000")
NETWORKDAYS.INTL(39478,39448,"1010100",{39450,39451})
WORKDAY(39448,10)
WORKDAY(39448,-1.5)
WORKDAY(39448,0)
WORKDAY(39448,10,{39449,39450})
WORKDAY(39452,1)
WORKDAY(39448,-10,{39444})
WORKDAY(39448,100)
WORKDAY(39448,-100,{39400,39401,39402})
WORKDAY(39448,7.9)
WORKDAY(-1,5)
WORKDAY.INTL(39448,10,"1111111")
WORKDAY.INTL(39448,10,7)
WORKDAY.INTL(39448,10,"0000011",{39449})
WORKDAY.INTL(39448,5,11)
WORKDAY.INTL(39448,-5,"1010100")
WORKDAY.INTL(39448,5,19)
"""

TEXTS = """
CHAR(65)
CHAR(0)
CHAR(256)
CHAR(128)
CHAR(150)
CHAR(233)
CHAR(255)
CHAR(65.9)
CHAR(1)
CODE("A")
CODE("")
CODE("€")
CODE("abc")
CODE("é")
CODE(CHAR(10))
CLEAN("a"&CHAR(7)&"b"&CHAR(31)&"c")
CLEAN("abc")
CONCATENATE("a","b",1,2.5)
CONCATENATE("x")
DOLLAR(1234.567)
DOLLAR(-1234.567)
DOLLAR(1234.567,-2)
DOLLAR(0.5,0)
DOLLAR(1234.567,1)
DOLLAR(0)
EXACT("a","A")
EXACT("abc","abc")
EXACT("abc","abc ")
FIND("B","abc")
FIND("","abc",2)
FIND("","")
FIND("b","abcb",3)
FIND("c","abc",0)
FIND("a","abc",4)
FIND("bc","abcbc")
FIXED(1234.567,-1)
FIXED(1234.567)
FIXED(1234.567,1,TRUE)
FIXED(-0.5,0)
FIXED(2.5,0)
FIXED(1.005,2)
FIXED(-1234567.891,2)
FIXED(0.123456789,6)
FIXED(1234.5,0,FALSE)
LEFT("abc",-1)
LEFT("abc")
LEFT("abc",5)
LEFT("abc",0)
LEFT("abc",1.9)
LEFT("abc",40000)
RIGHT("abc",2)
RIGHT("abc")
RIGHT("abc",40000)
RIGHT("abc",-1)
LEN("abc")
LEN("")
LEN(12.5)
LOWER("AbC ÉÀ")
UPPER("abc éà")
MID("abc",4,1)
MID("abcdef",2,3)
MID("abc",0,1)
MID("abc",1,-1)
MID("abcdef",3,100)
PROPER("hello wORLD 2nd")
PROPER("élan")
PROPER("o'neil-smith")
PROPER("")
REPLACE("abcdef",2,3,"X")
REPLACE("abc",5,1,"X")
REPLACE("abc",0,1,"X")
REPLACE("abc",2,-1,"X")
REPLACE("abc",1,0,"X")
LEN(REPT("ab",16384))
LEN(REPT("ab",16383))
REPT("ab",3)
REPT("a",-1)
REPT("ab",0)
REPT("ab",2.9)
SEARCH("b?d","abcde")
SEARCH("x","abc")
SEARCH("a","abc",0)
SEARCH("*c","abcabc",2)
SEARCH("~*","a*b")
SEARCH("B","abc")
SEARCH("c","abc",4)
SEARCH("","abc",3)
SEARCH("a*e","xxabcde")
SUBSTITUTE("aaa","a","b",2)
SUBSTITUTE("aaa","a","aa",1)
SUBSTITUTE("aaa","a","b",0)
SUBSTITUTE("abcabc","bc","X")
SUBSTITUTE("abc","","X")
SUBSTITUTE("abc","x","X",1)
SUBSTITUTE("aAa","a","b")
SUBSTITUTE("abab","ab","X",3)
T("abc")
T(1)
T(TRUE)
TEXT(1234.5,"#,##0.00")
TEXT(5,"")
TEXT(0.5,"0%")
TEXT(39448,"yyyy-mm-dd")
TEXT("abc","@")
TEXT(-1.5,"0.0;(0.0)")
TEXT(0.75,"h:mm")
TRIM("  a   b"&CHAR(9))
TRIM("  a   b  ")
TRIM("")
VALUE("12")
VALUE("abc")
VALUE(TRUE)
VALUE("1,234.5")
VALUE(" 12 ")
VALUE("1E3")
VALUE(7)
"""

INFO_LOGICAL = """
ISBLANK(1)
ISBLANK(Z1000)
ISERR(NA())
ISERR(1/0)
ISERR(1)
ISERROR(NA())
ISERROR(1)
ISNA(1)
ISNA(NA())
ISEVEN(2.9)
ISEVEN(TRUE)
ISEVEN(-3)
ISEVEN("x")
ISODD(3)
ISODD(-3.5)
ISODD(0)
ISLOGICAL(TRUE)
ISLOGICAL(1)
ISNUMBER("a")
ISNUMBER(1)
ISNUMBER(DATE(2008,1,1))
ISNUMBER(1/0)
ISNONTEXT(NA())
ISNONTEXT("a")
ISNONTEXT(1)
ISTEXT("a")
ISTEXT(1)
ISTEXT(1/0)
ISREF(Z1000)
ISREF(1)
ISREF("Z1000")
N(TRUE)
N("a")
N(NA())
N(5)
N(FALSE)
NA()
TRUE()
FALSE()
AND(TRUE,1,0)
AND(TRUE,1)
AND(FALSE,1/0)
AND(1/0,FALSE)
AND({TRUE,FALSE})
AND("a")
AND(1,"a")
OR(0,0)
OR(1,1/0)
OR({0,0,1})
OR(FALSE,"TRUE")
XOR(TRUE,TRUE,TRUE)
XOR(TRUE,TRUE)
XOR(0,1)
XOR({1,1,1,0})
NOT(0)
NOT(5)
NOT("a")
NOT(TRUE)
IF(0,1)
IF(1,2,3)
IF(0,2,3)
IF("a",1,2)
IF(1,1,1/0)
IF(0,1/0,7)
IF(1)
IF(2.5,"y","n")
IFERROR(1/0,5)
IFERROR(3,5)
IFERROR(NA(),"x")
IFNA(NA(),5)
IFNA(1/0,5)
IFNA(3,5)
"""

LOOKUP = """
VLOOKUP(25,{10,"a";20,"b";20,"c";30,"d"},2)
VLOOKUP(25,{10,"a";20,"b";20,"c";30,"d"},2,FALSE)
VLOOKUP(20,{10,"a";20,"b";20,"c";30,"d"},2,FALSE)
VLOOKUP(20,{10,"a";20,"b";20,"c";30,"d"},2,TRUE)
VLOOKUP(35,{10,"a";20,"b";20,"c";30,"d"},2)
VLOOKUP(5,{10,"a";20,"b"},2)
VLOOKUP("b*",{"abc",1;"bcd",2},2,FALSE)
VLOOKUP("A*",{"xyz",1;"abc",2;"ab",3},2,FALSE)
VLOOKUP("~*",{"*",1;"a",2},2,FALSE)
VLOOKUP("?",{"ab",1;"c",2},2,FALSE)
VLOOKUP("B",{"a",1;"b",2},2,FALSE)
VLOOKUP(1,{1,2},0)
VLOOKUP(1,{1,2},3)
VLOOKUP(15,{10,1;"x",2;20,3},2)
VLOOKUP(15,{"x",1;"y",2},2)
VLOOKUP("c",{"a",1;"b",2;"d",3},2)
VLOOKUP(TRUE,{FALSE,1;TRUE,2},2)
VLOOKUP(2,{1,"a";2,"b"},2.9,FALSE)
HLOOKUP(25,{10,20,20,30;"a","b","c","d"},2)
HLOOKUP("b",{"a","b";1,2},2,FALSE)
HLOOKUP(1,{1,2;3,4},3)
HLOOKUP(1,{1,2;3,4},0)
LOOKUP(25,{10,20,20,30},{"a","b","c","d"})
LOOKUP(25,{10,20,30;1,2,3})
LOOKUP(5,{10,20})
LOOKUP(25,{10,1;20,2;30,3})
LOOKUP("b",{"a","b","c"},{1,2,3})
LOOKUP(40,{10,20,30},{1,2})
MATCH(20,{10,20,20,30})
MATCH(20,{30,20,20,10},-1)
MATCH(20,{10,20,20,30},0)
MATCH("b*",{"abc","bcd"},0)
MATCH(5,{1,2;3,4})
MATCH(25,{30,20,20,10},-1)
MATCH(5,{"a","b"})
MATCH(35,{30,20,10},-1)
MATCH(5,{10,20,30})
MATCH("B",{"a","b","c"},0)
MATCH(2,{1;2;3},0)
MATCH(25,{10,20,30},1)
INDEX({1,2;3,4},2,1)
INDEX({1,2;3,4},3,1)
INDEX({1,2;3,4},1,3)
INDEX({1,2;3,4},-1,1)
INDEX({1,2;3,4},1,1,2)
INDEX({1,2;3,4},1,1,0)
INDEX({1,2;3,4},2,2)
CHOOSE(2,"a","b","c")
CHOOSE(4,"a","b")
CHOOSE(0,"a")
CHOOSE(1.9,"a","b")
CHOOSE(2,1/0,5)
ADDRESS(2,3)
ADDRESS(2,3,4,FALSE)
ADDRESS(2,3,2)
ADDRESS(2,3,3)
ADDRESS(2,3,4)
ADDRESS(2,3,1,FALSE)
ADDRESS(2,3,2,FALSE)
ADDRESS(2,3,3,FALSE)
ADDRESS(2,3,1,TRUE,"My Sheet")
ADDRESS(2,3,1,TRUE,"Data")
ADDRESS(65537,1)
ADDRESS(1048576,16384)
ADDRESS(1048577,1)
ADDRESS(1,16385)
ADDRESS(0,1)
ADDRESS(1,1,5)
ADDRESS(1,1,0)
ADDRESS(2.9,3.9)
COLUMNS({1,2,3})
ROWS({1,2;3,4})
COLUMNS(5)
ROWS(5)
ROWS(F1:G5)
COLUMNS(F1:H5)
COLUMN(H5)
ROW(H5)
COLUMN(H5:J9)
ROW(H5:J9)
AREAS(F1:G2)
AREAS((F1:G2,J1:K2))
ROWS(INDEX(F1:H3,0,2))
COLUMNS(INDEX(F1:H3,0,2))
COLUMN(INDEX(F1:H3,0,2))
ROW(INDEX(F1:H3,2,0))
COLUMNS(INDEX(F1:H3,2,0))
ROW(INDEX((F1:G2,J1:K2),1,1,2))
COLUMN(INDEX((F1:G2,J1:K2),1,1,2))
INDEX(F1:H3,4,1)
INDEX(F1:H3,1,4)
INDEX((F1:G2,J1:K2),1,1,3)
ROWS(OFFSET(F1,1,1,-2,1))
COLUMN(OFFSET(F1,1,1,-2,1))
ROW(OFFSET(F1,1,1,-2,1))
ROWS(OFFSET(F1,0,0,0,1))
ROW(OFFSET(F5,-2,0))
COLUMNS(OFFSET(F1:H3,1,1))
COLUMN(OFFSET(H1,0,-2,1,-2))
INDIRECT("")
INDIRECT("#n/a")
INDIRECT("#DIV/0!")
ROW(INDIRECT("F7"))
COLUMN(INDIRECT("R2C3",FALSE))
ROWS(INDIRECT("F1:F9"))
INDIRECT("1+")
TRANSPOSE({1,2})
VLOOKUP(25,M1:N6,2)
VLOOKUP(20,M1:N6,2,FALSE)
VLOOKUP(55,M1:N6,2)
VLOOKUP(5,M1:N6,2)
VLOOKUP(25,M:N,2)
VLOOKUP(30,M:N,2,FALSE)
VLOOKUP(25,M1:N6,3)
VLOOKUP("b*",P1:Q6,2,FALSE)
VLOOKUP("B?NANA",P1:Q6,2,FALSE)
VLOOKUP("~*",P1:Q6,2,FALSE)
VLOOKUP("*",P1:Q6,2,FALSE)
VLOOKUP("cherry",P1:Q6,2)
VLOOKUP("CHERRY",P1:Q6,2,FALSE)
VLOOKUP(15,R1:R5,1)
VLOOKUP(15,P1:Q4,2)
HLOOKUP(6,S1:X2,2)
HLOOKUP(7,S1:X2,2,FALSE)
HLOOKUP(7,S1:X2,3)
HLOOKUP(0,S1:X2,2)
HLOOKUP(20,S1:X2,2)
LOOKUP(35,M1:M6,N1:N6)
LOOKUP(35,M1:M6,N1)
LOOKUP(35,M1:N6)
LOOKUP(4,S1:X2)
LOOKUP(15,R1:R5)
LOOKUP("c",N1:N6,M1:M6)
LOOKUP(100,M:M,N:N)
MATCH(20,M1:M6)
MATCH(20,M1:M6,0)
MATCH(20,O1:O6,-1)
MATCH(7,O1:O6,-1)
MATCH(0.5,O1:O6,-1)
MATCH(40,O1:O6,-1)
MATCH(25,R1:R5)
MATCH(15,R1:R5,1)
MATCH("y",R1:R5,0)
MATCH(5,N1:N6)
MATCH(20,M1:N6,0)
MATCH(30,M:M,0)
MATCH(45,M:M)
MATCH(9,S1:X1)
MATCH("c*",N1:N6,0)
INDEX(M1:N6,2,2)
INDEX(M1:N6,6,1)
INDEX(M1:N6,7,1)
INDEX(M1:N6,1,3)
INDEX(M1:M6,3)
INDEX(M1:M6,3,1)
INDEX(S1:X1,1,3)
INDEX(M:N,4,2)
SUM(INDEX(M1:N6,0,1))
SUM(INDEX(S1:X2,1,0))
ROWS(INDEX(M1:N6,0,2))
COLUMNS(INDEX(M1:N6,3,0))
INDEX((M1:N6,S1:X2),2,3,2)
INDEX((M1:N6,S1:X2),1,1,3)
SUM(INDEX((M1:N6,S1:X2),1,0,2))
AREAS((M1:N6,S1:X2,R1))
SUM(OFFSET(M1,1,0,3,1))
SUM(OFFSET(M4,0,0,-2,1))
SUM(OFFSET(S1,0,2,1,-2))
OFFSET(M1,2,1)
ROWS(OFFSET(M1:N6,1,1))
COLUMNS(OFFSET(M1:N6,1,1,2))
OFFSET(M1,-1,0)
OFFSET(M1,0,0,0,1)
INDIRECT("N2")
INDIRECT("R3C14",FALSE)
SUM(INDIRECT("M1:M3"))
COLUMN(INDIRECT("N2"))
INDIRECT("n4")
INDIRECT("$N$5")
CHOOSE(2,M1,N1)
SUM(CHOOSE(2,M1:M6,O1:O6))
IF(1,M2,N2)
SUM(IF(1,M1:M3,0))
SUM(IF(0,M1:M3,O1:O3))
IFERROR(R6,"err")
IFNA(R6,"na")
FORMULATEXT(Y1)
FORMULATEXT(M1)
MATCH(15,{30,20,"x",5},-1)
MATCH(25,{30,"x",10},-1)
MATCH(TRUE,{1,TRUE},0)
MATCH(1,{TRUE,1},0)
MATCH("",N1:N6,0)
HLOOKUP("f*",S2:X2,1,FALSE)
VLOOKUP(TRUE,{FALSE,1;TRUE,2},2,FALSE)
VLOOKUP("d",N1:N6,1,TRUE)
LOOKUP(2,{1,2,3},{"a";"b";"c"})
INDEX(M1:N6,2.9,1.9)
ADDRESS(3,4,1,FALSE,"My Sheet")
ADDRESS(5,6,4,TRUE,"")
CHOOSE(3,M1,N1,O1:O2)
FORMULATEXT(F1)
"""


def cases():
    result = []
    for block in (FINANCIAL, DATES, TEXTS, INFO_LOGICAL, LOOKUP):
        result.extend(line.strip() for line in block.strip().splitlines() if line.strip())
    return result


def split_args(text):
    """The top-level arguments of NAME(...) as texts."""
    inner = text[text.index("(") + 1:-1]
    args, depth, quoted, current = [], 0, False, ""
    for c in inner:
        if c == '"':
            quoted = not quoted
        elif not quoted and c in "({":
            depth += 1
        elif not quoted and c in ")}":
            depth -= 1
        if c == "," and depth == 0 and not quoted:
            args.append(current)
            current = ""
        else:
            current += c
    args.append(current)
    return args


WEEKEND_CODES = {1: "0000011", 2: "1000001", 3: "1100000", 4: "0110000", 5: "0011000", 6: "0001100", 7: "0000110",
                 11: "0000001", 12: "1000000", 13: "0100000", 14: "0010000", 15: "0001000", 16: "0000100",
                 17: "0000010"}


def gnumeric_formula(formula):
    """The formula as Gnumeric computes the same thing."""
    for name in ("NETWORKDAYS.INTL", "WORKDAY.INTL"):
        if formula.startswith(name + "("):
            args = split_args(formula)
            weekend = args[2].strip('"') if len(args) > 2 else "0000011"
            if weekend.isdigit() and len(weekend) != 7:
                weekend = WEEKEND_CODES.get(int(weekend))
                if weekend is None:
                    return None
            if len(weekend) != 7 or set(weekend) - set("01"):
                return None
            array = "{" + ",".join([weekend[6]] + list(weekend[:6])) + "}"
            holidays = args[3] if len(args) > 3 else ""
            return "%s(%s,%s,%s,%s)" % (name.split(".")[0], args[0], args[1], holidays, array)
    return formula


# A fixed block of cells beside the formulas for the lookup and reference rows (column A and B
# hold the formulas). Cell, kind (n number, s text, f formula), content. Stored for the tests in
# tests/data/otherfuncs/lookup_data.tsv.
DATA = """
M1 n 10
M2 n 20
M3 n 20
M4 n 30
M5 n 40
M6 n 50
N1 s a
N2 s b
N3 s c
N4 s d
N5 s e
N6 s f
O1 n 30
O2 n 20
O3 n 20
O4 n 10
O5 n 5
O6 n 1
P1 s apple
P2 s Banana
P3 s cherry
P4 s date
P5 s *
P6 s ~*
Q1 n 1
Q2 n 2
Q3 n 3
Q4 n 4
Q5 n 5
Q6 n 6
R1 n 10
R2 s x
R3 n 20
R4 s y
R5 n 30
R6 f =NA()
S1 n 1
T1 n 3
U1 n 5
V1 n 7
W1 n 9
X1 n 11
S2 s one
T2 s three
U2 s five
V2 s seven
W2 s nine
X2 s eleven
Y1 f =1+2
"""
DATA_OUT = os.path.join(ROOT, "tests", "data", "otherfuncs", "lookup_data.tsv")


def data_cells():
    """The data block as (row, column, kind, content) with 0-based indexes."""
    result = []
    for line in DATA.strip().splitlines():
        name, kind, content = line.split(" ", 2)
        letters = name.rstrip("0123456789")
        column = 0
        for c in letters:
            column = column * 26 + ord(c) - ord("A") + 1
        result.append((int(name[len(letters):]) - 1, column - 1, kind, content, name))
    return result


def cell(row, col, text, value_type=None):
    kind = ' ValueType="%d"' % value_type if value_type else ""
    return '<gnm:Cell Row="%d" Col="%d"%s>%s</gnm:Cell>' % (row, col, kind, escape(text))


def tsv_escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ssconvert", default="ssconvert")
    args = parser.parse_args()
    formulas = cases()
    cells = []
    for row, formula in enumerate(formulas):
        theirs = gnumeric_formula(formula)
        cells.append(cell(row, 0, "=" + (theirs if theirs else "NA()")))
        cells.append(cell(row, 1, "=TYPE(A%d)" % (row + 1)))
    for row, col, kind, content, _ in data_cells():
        cells.append(cell(row, col, content, {"n": 40, "s": 60}.get(kind)))
    workbook = ('<?xml version="1.0" encoding="UTF-8"?>\n<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
                '<gnm:SheetNameIndex><gnm:SheetName>S</gnm:SheetName></gnm:SheetNameIndex><gnm:Sheets><gnm:Sheet>'
                '<gnm:Name>S</gnm:Name><gnm:MaxCol>30</gnm:MaxCol><gnm:MaxRow>%d</gnm:MaxRow>'
                '<gnm:Cells>%s</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>\n'
                % (len(formulas) - 1, "\n".join(cells)))
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "cases.gnumeric")
        target = os.path.join(tmp, "cases.txt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(workbook)
        subprocess.run([args.ssconvert, "--recalc", "--export-type=Gnumeric_stf:stf_assistant",
                        "-O", "separator=; format=raw quoting-mode=always eol=unix charset=UTF-8 locale=C",
                        source, target], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Every field is quoted, so results may hold separators and line feeds; the first rows also
        # carry the data block after the two formula columns.
        with open(target, encoding="utf-8", newline="") as f:
            records = [(fields[0], int(fields[1])) for fields in csv.reader(f, delimiter=";", quotechar='"') if fields]
    if len(records) != len(formulas):
        sys.exit("ssconvert wrote %d results for %d formulas" % (len(records), len(formulas)))
    version = subprocess.run([args.ssconvert, "--version"], capture_output=True, text=True).stdout.strip().splitlines()
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("# Results of the financial, date and time, text, information, logical and lookup functions as\n"
                "# computed by %s. Columns: formula, kind (n number, s text, b Boolean, e error,\n"
                "# z empty), value. Generated by tools/make_otherfuncs_golden.py.\n"
                % (version[0] if version else "ssconvert"))
        for formula, (value, kind) in zip(formulas, records):
            # Rows whose function Gnumeric lacks tell nothing.
            if gnumeric_formula(formula) is None or value == "#NAME?":
                continue
            if kind == 1 and value == "":
                f.write("%s\tz\t\n" % formula)
            elif kind == 1:
                f.write("%s\tn\t%s\n" % (formula, repr(float(value))))
            elif kind == 4:
                f.write("%s\tb\t%s\n" % (formula, value.upper()))
            elif kind == 16:
                f.write("%s\te\t%s\n" % (formula, value))
            else:
                f.write("%s\ts\t%s\n" % (formula, tsv_escape(value.replace("\u2212", "-"))))
    with open(DATA_OUT, "w", encoding="utf-8") as f:
        f.write("# The cells beside the formulas of golden_table.tsv. Columns: cell, kind (n number, s text,\n"
                "# f formula), content. Generated by tools/make_otherfuncs_golden.py.\n")
        for _, _, kind, content, name in data_cells():
            f.write("%s\t%s\t%s\n" % (name, kind, content))
    print("wrote %d rows to %s" % (len(formulas), OUT))


if __name__ == "__main__":
    main()
