#!/usr/bin/env python3
"""Builds the comparison table of the statistical, math and compatibility worksheet functions.

Every case is one formula with literal arguments. The script writes them into one column of an
XLSX workbook without cached values, lets Gnumeric's ssconvert (apt-get install gnumeric)
recalculate it and stores each formula with the value computed there in
tests/data/statmath/golden.csv (columns: formula, kind, expected, reference; kind n = number,
e = error text, s = text, b = Boolean; reference is the equivalent expression computed where the
program lacks the function). Run it only to regenerate the table; the tests read the stored file
and never need ssconvert.

    python3 tools/statmath_golden.py [--ssconvert PATH]
"""
import argparse
import csv
import io
import os
import re
import subprocess
import sys
import tempfile
import zipfile
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "statmath", "golden.csv")

CASES = [
    # special functions through their worksheet functions
    "FACT(0)", "FACT(1)", "FACT(5)", "FACT(5.9)", "FACT(20)", "FACT(170)", "FACT(171)", "FACT(-1)",
    "FACTDOUBLE(7)", "FACTDOUBLE(8)", "FACTDOUBLE(0)", "FACTDOUBLE(-1)", "FACTDOUBLE(-1.5)", "FACTDOUBLE(30)",
    "COMBIN(5,2)", "COMBIN(2,5)", "COMBIN(10,10)", "COMBIN(10,0)", "COMBIN(49,6)", "COMBIN(60,30)", "COMBIN(5.9,2.2)",
    "COMBIN(-1,0)", "COMBIN(1000,3)",
    "COMBINA(4,3)", "COMBINA(0,1)", "COMBINA(0,0)", "COMBINA(10,3)", "COMBINA(-1,2)",
    "PERMUT(5,0)", "PERMUT(3,5)", "PERMUT(10,3)", "PERMUT(3.9,2.1)", "PERMUT(0,0)", "PERMUT(100,10)",
    "GAMMALN(1)", "GAMMALN(2)", "GAMMALN(0.5)", "GAMMALN(10)", "GAMMALN(0.001)", "GAMMALN(100)", "GAMMALN(1E5)",
    "GAMMALN(171.5)", "GAMMALN(0)", "GAMMALN(-1)", "GAMMALN.PRECISE(4.5)", "GAMMALN.PRECISE(3)",
    "GAMMA(0.5)", "GAMMA(-0.5)", "GAMMA(5)", "GAMMA(0)", "GAMMA(-2)", "GAMMA(1.5)", "GAMMA(10.1)", "GAMMA(-3.7)",
    "GAMMA(0.01)", "GAMMA(170)", "GAMMA(172)",
    # normal
    "NORM.S.DIST(0,TRUE)", "NORM.S.DIST(1,TRUE)", "NORM.S.DIST(-1.96,TRUE)", "NORM.S.DIST(1.96,TRUE)",
    "NORM.S.DIST(0.3,TRUE)", "NORM.S.DIST(2.7,TRUE)", "NORM.S.DIST(-3.3,TRUE)", "NORM.S.DIST(4.49,TRUE)",
    "NORM.S.DIST(-5,TRUE)", "NORM.S.DIST(-6,TRUE)", "NORM.S.DIST(9,TRUE)", "NORM.S.DIST(-9,TRUE)", "NORM.S.DIST(12,TRUE)",
    "NORM.S.DIST(0,FALSE)", "NORM.S.DIST(1.5,FALSE)", "NORM.S.DIST(-4,FALSE)",
    "NORMSDIST(0)", "NORMSDIST(1.5)", "NORMSDIST(-2.25)",
    "NORM.DIST(1,0,1,TRUE)", "NORM.DIST(12,10,2,TRUE)", "NORM.DIST(12,10,2,FALSE)", "NORM.DIST(1,0,0,TRUE)",
    "NORM.DIST(1,0,-1,FALSE)", "NORMDIST(1,0,1,TRUE)", "NORMDIST(42,40,1.5,FALSE)",
    "NORM.S.INV(0.975)", "NORM.S.INV(0.5)", "NORM.S.INV(0.025)", "NORM.S.INV(0.9)", "NORM.S.INV(0.1)",
    "NORM.S.INV(0.999)", "NORM.S.INV(1E-10)", "NORM.S.INV(1E-300)", "NORM.S.INV(0.7)", "NORM.S.INV(0)", "NORM.S.INV(1)",
    "NORMSINV(0.3)", "NORM.INV(0.5,10,2)", "NORM.INV(0.9,10,2)", "NORM.INV(0.9,10,0)", "NORM.INV(1,10,2)",
    "NORMINV(0.2,3,4)",
    "GAUSS(0)", "GAUSS(1)", "GAUSS(-2)", "GAUSS(9.5)", "GAUSS(-9.5)", "GAUSS(0.25)",
    # Student t
    "T.DIST(1,1,TRUE)", "T.DIST(1,3,TRUE)", "T.DIST(-1,3,TRUE)", "T.DIST(-2.5,4,TRUE)", "T.DIST(2,10,TRUE)",
    "T.DIST(0.5,25,TRUE)", "T.DIST(-3,7,TRUE)", "T.DIST(1,2,FALSE)", "T.DIST(0,5,FALSE)", "T.DIST(1.5,30,FALSE)",
    "T.DIST(1,0.5,FALSE)", "T.DIST(1,0.5,TRUE)", "T.DIST(1,2.9,TRUE)", "T.DIST(1,1E11,TRUE)", "T.DIST(0.2,1000,TRUE)",
    "T.DIST.2T(0,5)", "T.DIST.2T(1.96,60)", "T.DIST.2T(2.5,3)", "T.DIST.2T(-1,3)", "T.DIST.2T(1,0.5)",
    "T.DIST.RT(1.5,12)", "T.DIST.RT(-1,4)", "T.DIST.RT(1,0)",
    "TDIST(1,3,2)", "TDIST(1,3,1)", "TDIST(2.2,15,2)", "TDIST(1,3,3)", "TDIST(-1,3,1)",
    "T.INV(0.75,1)", "T.INV(0.975,10)", "T.INV(0.025,10)", "T.INV(0.6,5)", "T.INV(0.3,8)", "T.INV(0.999,3)",
    "T.INV(0.001,2)", "T.INV(0,1)", "T.INV(0,2)", "T.INV(1,2)", "T.INV(0.5,0.5)",
    "T.INV.2T(0.05,10)", "T.INV.2T(0.5,3)", "T.INV.2T(1,4)", "T.INV.2T(0.01,30)", "T.INV.2T(1.5,10)",
    "T.INV.2T(0,1)", "T.INV.2T(0,3)",
    "TINV(0.05,10)", "TINV(0.2,4)", "TINV(1.5,10)", "TINV(0,1)",
    # chi-squared and gamma
    "CHISQ.DIST(3,4,TRUE)", "CHISQ.DIST(3,4,FALSE)", "CHISQ.DIST(0,1,FALSE)", "CHISQ.DIST(0,2,FALSE)",
    "CHISQ.DIST(0.5,1,TRUE)", "CHISQ.DIST(20,10,TRUE)", "CHISQ.DIST(1,0.5,TRUE)", "CHISQ.DIST(-1,2,TRUE)",
    "CHISQ.DIST(50,60,TRUE)",
    "CHISQ.DIST.RT(3.84,1)", "CHISQ.DIST.RT(10,3)", "CHISQ.DIST.RT(0,3)", "CHISQ.DIST.RT(30,5)",
    "CHIDIST(3.84,1)", "CHIDIST(7,2.9)",
    "CHISQ.INV(0,3)", "CHISQ.INV(0.95,3)", "CHISQ.INV(0.5,1)", "CHISQ.INV(0.01,10)", "CHISQ.INV(1,3)",
    "CHISQ.INV.RT(1,3)", "CHISQ.INV.RT(0.05,3)", "CHISQ.INV.RT(0.5,20)", "CHISQ.INV.RT(0,3)", "CHIINV(0.05,1)",
    "CHIINV(0.9,7)",
    "GAMMA.DIST(0,1,1,FALSE)", "GAMMA.DIST(0,2,1,FALSE)", "GAMMA.DIST(2,3,2,TRUE)", "GAMMA.DIST(2,3,2,FALSE)",
    "GAMMA.DIST(0.5,0.5,1,TRUE)", "GAMMA.DIST(10,2,1,TRUE)", "GAMMA.DIST(5,10,0.5,TRUE)", "GAMMA.DIST(1,0,1,TRUE)",
    "GAMMA.DIST(0,1,1,TRUE)", "GAMMADIST(3,2,1,TRUE)",
    "GAMMA.INV(0.5,2,3)", "GAMMA.INV(0.9,0.5,1)", "GAMMA.INV(0.1,10,1)", "GAMMA.INV(0,2,1)", "GAMMA.INV(1,2,1)",
    "GAMMA.INV(0.999,1,1)", "GAMMA.INV(0.001,5,2)", "GAMMAINV(0.3,4,0.5)",
    # beta
    "BETA.DIST(0.5,2,2,TRUE)", "BETA.DIST(0.3,2,5,TRUE)", "BETA.DIST(0.3,2,5,FALSE)", "BETA.DIST(0.9,0.5,0.5,TRUE)",
    "BETA.DIST(2,2,3,TRUE,1,4)", "BETA.DIST(2,2,3,FALSE,1,4)", "BETA.DIST(2,2,2,TRUE,2,2)", "BETA.DIST(1,2,2,TRUE)",
    "BETA.DIST(0,2,2,TRUE)", "BETA.DIST(0.1,30,40,TRUE)", "BETA.DIST(0.5,0,2,TRUE)", "BETA.DIST(1.5,2,2,TRUE)",
    "BETADIST(0.5,2,2)", "BETADIST(0.2,1.5,4)", "BETADIST(3,2,2,1,5)",
    "BETA.INV(0.5,2,2)", "BETA.INV(0.9,3,2)", "BETA.INV(0.2,0.5,0.5)", "BETA.INV(0.5,2,3,1,4)", "BETA.INV(0.01,5,1)",
    "BETA.INV(0.7,10,20)", "BETA.INV(0,2,2)", "BETA.INV(1,2,2)", "BETAINV(0.3,2,4)",
    # discrete
    "BINOM.DIST(2.9,5,0.5,FALSE)", "BINOM.DIST(2,5,0.5,FALSE)", "BINOM.DIST(6,5,0.5,TRUE)", "BINOM.DIST(3,10,0.3,TRUE)",
    "BINOM.DIST(0,10,0.3,FALSE)", "BINOM.DIST(10,10,1,FALSE)", "BINOM.DIST(50,100,0.5,TRUE)", "BINOM.DIST(3,10,1.2,TRUE)",
    "BINOMDIST(4,12,0.25,FALSE)",
    "BINOM.DIST.RANGE(5,0.5,0,5)", "BINOM.DIST.RANGE(10,0.3,2,4)", "BINOM.DIST.RANGE(10,0.3,3)", "BINOM.DIST.RANGE(10,0.3,5,2)",
    "BINOM.DIST.RANGE(10,0.3,11)",
    "HYPGEOM.DIST(1,4,8,20,FALSE)", "HYPGEOM.DIST(1,4,8,20,TRUE)", "HYPGEOM.DIST(0,0,5,10,FALSE)", "HYPGEOM.DIST(3,10,20,50,TRUE)",
    "HYPGEOM.DIST(5,4,8,20,FALSE)", "HYPGEOM.DIST(1,4,30,20,FALSE)", "HYPGEOMDIST(2,5,6,20)",
    "POISSON.DIST(2,3,FALSE)", "POISSON.DIST(2,3,TRUE)", "POISSON.DIST(0,0,FALSE)", "POISSON.DIST(10,2.5,TRUE)",
    "POISSON.DIST(2.7,1,TRUE)", "POISSON.DIST(-1,1,TRUE)", "POISSON.DIST(100,90,TRUE)", "POISSON(3,2,FALSE)",
    "EXPON.DIST(1,2,TRUE)", "EXPON.DIST(1,2,FALSE)", "EXPON.DIST(0,1,TRUE)", "EXPON.DIST(-1,1,TRUE)", "EXPON.DIST(1,0,TRUE)",
    "EXPONDIST(0.5,3,TRUE)",
    "WEIBULL.DIST(1,1,2,TRUE)", "WEIBULL.DIST(1,1,2,FALSE)", "WEIBULL.DIST(2,3,1.5,TRUE)", "WEIBULL.DIST(2,3,1.5,FALSE)",
    "WEIBULL.DIST(0,2,1,FALSE)", "WEIBULL.DIST(1,0,1,TRUE)", "WEIBULL(105,20,100,TRUE)",
    # averages, counts, extremes, dispersion
    "AVERAGE(1,2,3,4)", "AVERAGE({1,2,3},10)", "AVERAGEA(2,TRUE,0)", "AVEDEV(2,4,8,16)", "DEVSQ(4,5,8,7,11,4,3)",
    "COUNT(1,2,\"x\",TRUE)", "COUNTA(1,\"x\",TRUE,\"\")", "MAX(1,5,3)", "MAX(-1,-5)", "MIN(4,2,8)", "MAXA(1,TRUE)",
    "MINA(2,FALSE)", "GEOMEAN(2,8)", "GEOMEAN(4,0)", "GEOMEAN(1,2,3,4,5)", "STDEV.S(2,4,4,4,5,5,7,9)",
    "STDEV.P(2,4,4,4,5,5,7,9)", "STDEV(2,4,4,4,5,5,7,9)", "STDEVP(2,4,4,4,5,5,7,9)", "STDEVA(1,3,TRUE)",
    "STDEVPA(1,3,TRUE)", "VAR.S(1,2,3,4)", "VAR.P(1,2,3,4)", "VAR(1,2,3,4)", "VARP(1,2,3,4)", "VARA(1,2,TRUE)",
    "VARPA(1,2,TRUE)", "VAR.S(5)", "VAR.P(5)", "SKEW(3,4,5,2,3,4,5,6,4,7)", "SKEW(1,2)", "SKEW.P(3,4,5,2,3,4,5,6,4,7)",
    "STANDARDIZE(42,40,1.5)", "STANDARDIZE(1,0,0)",
    # order statistics and ranking
    "MEDIAN(1,2,3,4)", "MEDIAN(3,1,2)", "LARGE({3,1,2},1.9)", "LARGE({3,1,2},4)", "SMALL({3,1,2},2)", "SMALL({3,1,2},0)",
    "PERCENTILE.INC({1,2,3,4},0.5)", "PERCENTILE.INC({1,2,3,4},0.3)", "PERCENTILE.INC({1,2,3,4},1.1)",
    "PERCENTILE({1,2,3,4},0.75)", "PERCENTILE.EXC({1,2,3,4},0.1)", "PERCENTILE.EXC({1,2,3,4},0.5)",
    "PERCENTILE.EXC({1,2,3,4},0.25)", "QUARTILE.INC({1,2,3,4,5},1)", "QUARTILE.INC({1,2,3,4,5},4.7)", "QUARTILE({1,2,3,4,5},3)",
    "QUARTILE.EXC({1,2,3,4,5},0)", "QUARTILE.EXC({1,2,3,4,5},4)", "QUARTILE.EXC({1,2,3,4,5,6,7},1)",
    "RANK.EQ(2,{1,2,2,3})", "RANK.AVG(2,{1,2,2,3})", "RANK.EQ(2,{1,2,2,3},1)", "RANK.AVG(2,{1,2,2,3},1)", "RANK(3,{1,2,3})",
    "RANK.EQ(5,{1,2})", "MODE.SNGL(1,2,2,3,3)", "MODE.SNGL(1,2,3)",
    # math and trigonometry
    "ABS(-2.5)", "EXP(1)", "EXP(-2)", "LN(10)", "LN(0)", "LOG10(1000)", "LOG10(-1)", "LOG(8,2)", "LOG(100)", "LOG(10,1)",
    "LOG(0)", "LOG(-1,1)", "POWER(0,0)", "POWER(0,-1)", "POWER(-8,-0.5)", "POWER(-2,3)", "POWER(2,0.5)", "SQRT(2)",
    "SQRT(-1)", "SQRTPI(1)", "SQRTPI(2)", "SQRTPI(-1)", "PI()",
    "SIN(1)", "COS(1)", "TAN(1)", "SEC(0)", "SEC(1)", "CSC(1)", "CSC(0)", "COT(1)", "COT(0)", "ASIN(0.5)", "ASIN(1.0000001)",
    "ACOS(-0.5)", "ACOS(2)", "ATAN(1)", "ACOT(0)", "ACOT(-1)", "ACOT(2)", "ATAN2(1,1)", "ATAN2(-1,0)", "ATAN2(0,0)",
    "ATAN2(1,-1)", "DEGREES(1)", "RADIANS(180)",
    "SINH(1)", "SINH(0)", "COSH(1)", "TANH(0.5)", "SECH(1)", "CSCH(1)", "CSCH(0)", "COTH(1)", "COTH(0)", "ASINH(1)",
    "ACOSH(2)", "ACOSH(0.5)", "ATANH(0.5)", "ATANH(1)", "ACOTH(2)", "ACOTH(1)",
    "ROUND(2.5,0)", "ROUND(-2.5,0)", "ROUND(1.005,2)", "ROUND(1234,-2)", "ROUND(1.234,1.5)", "ROUND(2.345,2)",
    "ROUNDDOWN(2.99999999999,0)", "ROUNDDOWN(1.234,1.5)", "ROUNDDOWN(-3.14159,3)", "TRUNC(0.99999999999)", "TRUNC(2.9)",
    "TRUNC(-2.9)", "TRUNC(3.14159,2)", "ROUNDUP(1.2,0)", "ROUNDUP(-1.2,0)", "ROUNDUP(1.0000000000001,0)",
    "ROUNDUP(1.234,1.5)", "ROUNDUP(1234,-2)",
    "CEILING(2.5,1)", "CEILING(-2.5,2)", "CEILING(-2.5,-2)", "CEILING(2.5,-2)", "CEILING(5,0)", "CEILING(0,3)",
    "FLOOR(-2.5,2)", "FLOOR(-2.5,-2)", "FLOOR(5,0)", "FLOOR(0,0)", "FLOOR(2.5,1)", "FLOOR(7,-2)",
    "CEILING.MATH(-2.5,2)", "CEILING.MATH(-2.5,2,1)", "CEILING.MATH(4.2)", "FLOOR.MATH(-2.5,2)", "FLOOR.MATH(-2.5,2,1)",
    "FLOOR.MATH(4.7,1,0)", "CEILING.PRECISE(-2.5,-2)", "CEILING.PRECISE(4.2)", "FLOOR.PRECISE(-2.5,2)", "FLOOR.PRECISE(4.7)",
    "ISO.CEILING(4.2)", "ISO.CEILING(-4.2,2)",
    "MROUND(10,3)", "MROUND(-10,-3)", "MROUND(7.5,5)", "MROUND(5,-2)", "MROUND(0,5)",
    "EVEN(1.5)", "EVEN(3)", "EVEN(-1)", "EVEN(0)", "ODD(1.5)", "ODD(-2)", "ODD(0)", "ODD(-0.5)", "ODD(2)",
    "INT(-2.5)", "INT(2.5)", "INT(3E9)", "INT(-3E9)", "SIGN(-0.1)", "SIGN(0)", "SIGN(5)",
    "MOD(3,-2)", "MOD(-3,2)", "MOD(5,0)", "MOD(7.5,2)", "MOD(3E9,7)", "QUOTIENT(-7,2)", "QUOTIENT(1,0)", "QUOTIENT(7,2)",
    "BASE(255,16)", "BASE(7,2,8)", "BASE(0,2)", "BASE(-1,2)", "BASE(10,1)", "BASE(10,37)", "BASE(35,36)",
    "DECIMAL(\"ff\",16)", "DECIMAL(\"12\",2)", "DECIMAL(\"\",10)", "DECIMAL(\"z\",36)", "DECIMAL(\"777\",8)",
    "RANDBETWEEN(5,1)", "RANDBETWEEN(3,3)",
    "SUMPRODUCT({1,2,3},{4,5,6})", "SUMSQ(3,4)", "SUMX2MY2({2,3},{1,1})", "SUMX2PY2({2,3},{1,1})", "SUMXMY2({2,3},{1,1})",
    # aggregates over the data sheet D (see DATA)
    "AVERAGE(D!A1:A8)", "AVERAGE(D!B1:B5)", "AVERAGEA(D!B1:B5)", "AVERAGEA(D!C1:C3)", "AVEDEV(D!A1:A8)",
    "AVEDEV(D!C1:C3)", "DEVSQ(D!A1:A8)", "DEVSQ(D!C1:C3)", "COUNT(D!A1:B8)", "COUNT(D!E1:E2)", "COUNTA(D!B1:B5)",
    "COUNTA(D!E1:E4)", "COUNTBLANK(D!B1:B10)", "MAX(D!A1:A8)", "MIN(D!A1:A8)", "MAX(D!C1:C3)", "MAXA(D!B1:B5)",
    "MINA(D!B1:B5)", "MAX(-3E9,-4E9)", "MIN(3E9,4E9)", "SUM(D!E1:E2)", "PRODUCT(D!C1:C3)", "GEOMEAN(D!A1:A8)",
    "STDEV.S(D!A1:A8)", "STDEV.P(D!A1:A8)", "STDEVA(D!B1:B5)", "STDEVPA(D!B1:B5)", "VAR.S(D!A1:A8)", "VAR.P(D!A1:A8)",
    "VARA(D!B1:B5)", "VARPA(D!B1:B5)", "VAR.S(D!A1)", "STDEV(D!A1:A8)", "STDEVP(D!A1:A8)", "VAR(D!A1:A8)",
    "VARP(D!A1:A8)", "SKEW(D!A1:A8)", "SKEW.P(D!A1:A8)", "AVERAGE(D!C1:C3)", "AVERAGE(D!E1:E2)",
    "MEDIAN(D!A1:A8)", "MEDIAN(D!C1:C3)", "MODE.SNGL(D!A1:A8)", "LARGE(D!A1:A8,3)", "SMALL(D!A1:A8,3)",
    "PERCENTILE.INC(D!A1:A8,0.35)", "PERCENTILE.EXC(D!A1:A8,0.35)", "PERCENTILE.EXC(D!A1:A8,0.1)",
    "QUARTILE.INC(D!A1:A8,3)", "QUARTILE.EXC(D!A1:A8,1)", "QUARTILE.EXC(D!A1:A8,3)", "QUARTILE(D!A1:A8,1)",
    "PERCENTILE(D!A1:A8,0.9)", "RANK.EQ(7,D!A1:A8)", "RANK.AVG(4,D!A1:A8)", "RANK.AVG(4,D!A1:A8,1)", "RANK(9,D!A1:A8,1)",
    "RANK.EQ(5,D!A1:A8)", "LARGE(D!C1:C3,1)",
    "COUNTIF(D!F1:F6,\"apple\")", "COUNTIF(D!F1:F6,\"a*\")", "COUNTIF(D!F1:F6,\"?ear\")", "COUNTIF(D!A1:A8,\">5\")",
    "COUNTIF(D!A1:A8,4)", "COUNTIF(D!A1:A8,\"<>4\")", "COUNTIF(D!B1:B5,\">1\")",
    "COUNTIF(D!B1:B8,\"\")", "COUNTIF(D!B1:B8,\"<>\")",
    "SUMIF(D!A1:A8,\">4\")", "SUMIF(D!F1:F6,\"apple\",D!A1:A6)", "SUMIF(D!A1:A8,\">100\")",
    "AVERAGEIF(D!A1:A8,\"<5\")", "AVERAGEIF(D!F1:F6,\"a*\",D!A1:A6)", "AVERAGEIF(D!A1:A8,\">100\")",
    "COUNTIFS(D!A1:A6,\">2\",D!F1:F6,\"apple\")", "SUMIFS(D!A1:A6,D!F1:F6,\"<>pear\",D!A1:A6,\">1\")",
    "AVERAGEIFS(D!A1:A6,D!F1:F6,\"*e*\")",
    "CORREL(D!A1:A5,D!G1:G5)", "PEARSON(D!A1:A5,D!G1:G5)", "RSQ(D!A1:A5,D!G1:G5)", "COVARIANCE.P(D!A1:A5,D!G1:G5)",
    "COVARIANCE.S(D!A1:A5,D!G1:G5)", "COVAR(D!A1:A5,D!G1:G5)", "SLOPE(D!G1:G5,D!A1:A5)", "INTERCEPT(D!G1:G5,D!A1:A5)",
    "FORECAST(6,D!G1:G5,D!A1:A5)", "STEYX(D!G1:G5,D!A1:A5)", "CORREL(D!B1:B5,D!G1:G5)", "SLOPE(D!B1:B5,D!G1:G5)",
    "PEARSON({1,2,3},{2,4,6})", "SLOPE({2,4,6},{1,2,3})", "INTERCEPT({2,4,6},{1,2,3})", "FORECAST(4,{2,4,6},{1,2,3})",
    "PEARSON({1,2},{1,2,3})", "COVARIANCE.S({1},{2})", "COVARIANCE.P({1},{2})", "STEYX({1,2},{3,5})",
    "SUMPRODUCT(D!A1:A5,D!G1:G5)", "SUMPRODUCT({1,2},{3,4})", "SUMPRODUCT({1,2},{3;4})", "SUMPRODUCT(D!F1:F2,D!F3:F4)",
    "SUMX2MY2(D!A1:A5,D!G1:G5)", "SUMX2PY2(D!A1:A5,D!G1:G5)", "SUMXMY2(D!A1:A5,D!G1:G5)", "SUMXMY2({1,2},{2;4})",
    "MMULT({1,2;3,4},{5;6})", "MMULT({1,2},{3,4})", "MMULT({1,\"a\"},{3;4})", "MMULT(D!A1:B2,{1;1})", "MMULT(D!A1:A2,D!G1:G1)",
]

# The data sheet D the range cases read: cell -> value (numbers, text, Booleans, error texts).
# The tests build the same sheet from the rows of the table marked @.
DATA = {
    "A1": 4, "A2": 7, "A3": 1, "A4": 9, "A5": 4, "A6": 2.5, "A7": 12, "A8": 5,
    "B1": 2, "B2": "x", "B3": True, "B5": 6,
    "C1": "a", "C2": "b", "C3": "c",
    "E1": 5, "E2": "#DIV/0!", "E3": "t", "E4": True,
    "F1": "Apple", "F2": "APPLE", "F3": "pear", "F4": "avocado", "F5": "bear", "F6": "plum",
    "G1": 10, "G2": 13.5, "G3": 3, "G4": 21, "G5": 9.25,
}

# The independent program lacks a few of the newer names; for those rows it computes an equivalent
# expression of its own functions (stored in the table's fourth column). Degrees of freedom are
# truncated as the t distribution functions do.
REFERENCE_RULES = [
    (r"^GAMMALN\.PRECISE\((.*)\)$", r"GAMMALN(\1)"),
    (r"^NORM\.S\.DIST\((.*),TRUE\)$", r"NORMSDIST(\1)"),
    (r"^NORM\.S\.DIST\((.*),FALSE\)$", r"NORMDIST(\1,0,1,FALSE)"),
    (r"^GAUSS\((.*)\)$", r"NORMSDIST(\1)-0.5"),
    (r"^T\.DIST\((.*),(.*),TRUE\)$", r"R.PT(\1,TRUNC(\2))"),
    (r"^T\.DIST\((.*),(.*),FALSE\)$", r"R.DT(\1,TRUNC(\2))"),
    (r"^T\.DIST\.2T\((.*),(.*)\)$", r"TDIST(\1,TRUNC(\2),2)"),
    (r"^T\.DIST\.RT\((.*),(.*)\)$", r"R.PT(\1,TRUNC(\2),FALSE)"),
    (r"^SKEW\.P\((.*)\)$", r"SKEWP(\1)"),
]
REFERENCES = {
    "CEILING.MATH(-2.5,2)": "-FLOOR(2.5,2)", "CEILING.MATH(-2.5,2,1)": "-CEILING(2.5,2)", "CEILING.MATH(4.2)": "CEILING(4.2,1)",
    "FLOOR.MATH(-2.5,2)": "-CEILING(2.5,2)", "FLOOR.MATH(-2.5,2,1)": "-FLOOR(2.5,2)", "FLOOR.MATH(4.7,1,0)": "FLOOR(4.7,1)",
    "CEILING.PRECISE(-2.5,-2)": "-FLOOR(2.5,2)", "CEILING.PRECISE(4.2)": "CEILING(4.2,1)",
    "FLOOR.PRECISE(-2.5,2)": "-CEILING(2.5,2)", "FLOOR.PRECISE(4.7)": "FLOOR(4.7,1)", "ISO.CEILING(4.2)": "CEILING(4.2,1)",
    "ISO.CEILING(-4.2,2)": "-FLOOR(4.2,2)",
}


def reference(formula):
    if formula in REFERENCES:
        return REFERENCES[formula]
    for pattern, replacement in REFERENCE_RULES:
        if re.match(pattern, formula):
            return re.sub(pattern, replacement, formula)
    return formula


# The names a file stores with the "_xlfn." prefix.
PREFIXED = {
    "ACOT", "ACOTH", "BASE", "CEILING.MATH", "CEILING.PRECISE", "COMBINA", "COT", "COTH", "CSC", "CSCH", "DECIMAL",
    "FLOOR.MATH", "FLOOR.PRECISE", "GAMMA", "GAUSS", "SEC", "SECH", "BINOM.DIST.RANGE", "SKEW.P", "ISO.CEILING",
}


def file_formula(text):
    def prefix(match):
        name = match.group(1)
        return ("_xlfn." + name if "." in name or name in PREFIXED else name) + "("
    return re.sub(r"\b([A-Z][A-Z0-9.]*)\(", prefix, text)


def data_cell(ref, value):
    if isinstance(value, bool):
        return '<c r="%s" t="b"><v>%d</v></c>' % (ref, value)
    if isinstance(value, (int, float)):
        return '<c r="%s"><v>%r</v></c>' % (ref, value)
    if value in ERRORS:
        return '<c r="%s" t="e"><v>%s</v></c>' % (ref, escape(value))
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, escape(value))


def data_rows():
    rows = {}
    for ref, value in DATA.items():
        rows.setdefault(int(re.sub(r"^[A-Z]+", "", ref)), []).append((ref, value))
    return "".join('<row r="%d">%s</row>' % (r, "".join(data_cell(ref, v) for ref, v in sorted(cells)))
                   for r, cells in sorted(rows.items()))


def xlsx(formulas):
    rows = "".join('<row r="%d"><c r="A%d"><f>%s</f></c></row>' % (i + 1, i + 1, escape(file_formula(f)))
                   for i, f in enumerate(formulas))
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '</Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
            '</Relationships>',
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
            '<sheet name="S" sheetId="1" r:id="rId1"/><sheet name="D" sheetId="2" r:id="rId2"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>'
            '</Relationships>',
        "xl/worksheets/sheet1.xml":
            '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            '<sheetData>%s</sheetData></worksheet>' % rows,
        "xl/worksheets/sheet2.xml":
            '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            '<sheetData>%s</sheetData></worksheet>' % data_rows(),
    }
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text)
    return data.getvalue()


ERRORS = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"}


def classify(text):
    if text in ERRORS:
        return "e", text
    if text in ("TRUE", "FALSE"):
        return "b", text
    try:
        float(text)
        return "n", text
    except ValueError:
        return "s", text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ssconvert", default="ssconvert")
    args = parser.parse_args()
    if len(set(CASES)) != len(CASES):
        sys.exit("duplicate cases")
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "cases.xlsx")
        target = os.path.join(tmp, "cases.txt")
        with open(source, "wb") as f:
            f.write(xlsx([reference(c) for c in CASES]))
        subprocess.run([args.ssconvert, "--recalc", "--export-type=Gnumeric_stf:stf_assistant",
                        "-O", "format=raw quoting-mode=never eol=unix charset=UTF-8 locale=C", source, target],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(target, encoding="utf-8") as f:
            lines = f.read().split("\n")
    if len(lines) < len(CASES):
        sys.exit("ssconvert wrote %d lines for %d cells" % (len(lines), len(CASES)))
    version = subprocess.run([args.ssconvert, "--version"], capture_output=True, text=True).stdout.strip().splitlines()
    with open(OUT, "w", encoding="utf-8", newline="") as f:
        f.write("# One worksheet call per row as computed by %s (--recalc).\n"
                "# Columns: formula, kind (n number, e error, s text, b Boolean), expected, and the expression\n"
                "# the program computed when it lacks the function (empty when it computed the formula itself).\n"
                "# Generated by tools/statmath_golden.py; regenerate with tools/make_statmath_golden.sh.\n"
                % (version[0] if version else "ssconvert"))
        writer = csv.writer(f, lineterminator="\n")
        for ref, value in DATA.items():
            kind, text = classify("TRUE" if value is True else "FALSE" if value is False else str(value))
            writer.writerow(["@D!" + ref, kind, text, ""])
        for formula, text in zip(CASES, lines):
            kind, value = classify(text.replace("\u2212", "-"))
            ref = reference(formula)
            writer.writerow(["=" + formula, kind, value, "=" + ref if ref != formula else ""])
    print("wrote %d rows to %s" % (len(CASES), OUT))


if __name__ == "__main__":
    main()
