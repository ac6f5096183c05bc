#include "tests/spreadsheet/formulas/formula_test_support.h"

namespace {

class FormulaParserTest : public ::testing::Test {
protected:
  TFormulaWorkbook W;
};

// Parse, then print: the text comes back unchanged.
TEST_F(FormulaParserTest, RoundTripsFormulaTexts)
{
  W.Host.Links.push_back(std::make_unique<TFakeExternalLink>(QStringLiteral("C:\\Book1.xlsx")));
  W.Host.Links.push_back(std::make_unique<TFakeExternalLink>(QStringLiteral("C:\\Book2.xlsx")));
  W.AddName(QStringLiteral("Total"), nullptr, QStringLiteral("=Sheet1!$A$1:$A$3"));
  const char* ATexts[] = {
      // constants
      "=1", "=-5", "=0", "=1.5", "=0.1", "=123456789012", "=1.23456789012345", "=1E+20", "=1E-07", "=0.30000000000000004",
      "=\"text\"", "=\"say \"\"hi\"\"\"", "=\"\"", "=\"ßß\"&A1", "=\"Straße\"&\"x\"", "=TRUE", "=FALSE", "=#N/A", "=#DIV/0!", "=#VALUE!", "=#REF!", "=#NAME?",
      "=#NUM!", "=#NULL!",
      // operators
      "=1+2", "=1-2", "=2*3", "=6/3", "=2^3", "=\"a\"&\"b\"", "=1<2", "=1<=2", "=1=2", "=1>=2", "=1>2", "=1<>2", "=-A1",
      "=10%", "=50%%", "=--5", "=-(-5)", "=1+2*3", "=(1+2)*3", "=2^3^2", "=-2^2", "=A1*-B1", "=((1))", "=A1*(-2)",
      // references
      "=A1", "=$A$1", "=A$1", "=$A1", "=XFD1048576", "=A1:B2", "=$A$1:$B$2", "=A:A", "=A:C", "=$A:$C", "=1:1", "=1:3",
      "=$1:$3", "=Sheet1!A1", "=Sheet1!A1:B2", "='My Sheet'!A1", "='My Sheet'!$A$1:B2", "=Sheet1!A:C", "=Sheet1!1:3",
      "=#REF!A1", "=[1]Sheet1!A1", "=[2]Sheet1!A1:B2", "=A1:B2 B2:C3", "=(A1:B2,C3)", "=A1:B2:C3",
      "=SUM(A1:A3 A2:B2)", "=SUM($A$2:$A$3 $A$3:$A$4)=2", "=A1:B2 'My Sheet'!B2",
      // arrays and lists
      "={1,2;3,4}", "={1,2,3}", "={1;2;3}", "={\"a\",TRUE;#N/A,-1}", "=1,2", "=(1,2)",
      // functions
      "=SUM(1,2)", "=SUM(A1:A10)", "=SUM(1,,2)", "=SUM(1,)", "=PI()", "=IF(A1>0,\"yes\",\"no\")", "=ROUND(1.25,1)",
      "=SUM(SUM(1),PRODUCT(2,3))", "=LOG10(100)", "=Foo(1,2)", "=fooBar", "=_xlfn.UNIQUE(A1:A3)", "=IFERROR(1/0,0)",
      "=SUBTOTAL(109,A1:A5)", "=SUM({1,2}+{10;20})", "=[1]!Foo", "=Total", "=Total*2",
  };
  for (const char* AText : ATexts) {
    auto F = W.Parse(QString::fromUtf8(AText));
    EXPECT_EQ(F->ErrorIndex(), 0) << AText;
    EXPECT_EQ(F->AsText(), QString::fromUtf8(AText)) << AText;
  }
}

TEST_F(FormulaParserTest, NormalisesWhatIsNotKeptAsWritten)
{
  const std::pair<const char*, const char*> ACases[] = {
      {"=+A1", "=A1"},  // the unary plus has no text
      {"=sum(a1)", "=SUM(A1)"},
      {"=true", "=TRUE"},
      {"=A1 +B1", "=A1+B1"},
      {"=SUM (A1)", "=SUM(A1)"},
      {"=1,", "=1"},
      {"=1E12", "=1E+12"},
      {"=_xlfn.IFERROR(1,2)", "=IFERROR(1,2)"},
      {"=-0", "=0"},
      {"='Sheet1'!A1", "=Sheet1!A1"},
  };
  for (const auto& [AText, AExpected] : ACases) {
    auto F = W.Parse(QString::fromUtf8(AText));
    EXPECT_EQ(F->AsText(), QString::fromUtf8(AExpected)) << AText;
  }
}

TEST_F(FormulaParserTest, RoundTripsR1C1References)
{
  W.Host.Settings.SetR1C1Reference(true);
  W.Host.Settings.UpdateBreakChars();
  for (const char* AText : {"=R1C1", "=R[1]C[-1]", "=RC", "=R2C3:R4C5", "=SUM(R1C1:R3C1)", "=Sheet1!R1C1", "=R1:R3", "=C2"}) {
    auto F = W.Parse(QString::fromUtf8(AText), 4, 4);
    EXPECT_EQ(F->ErrorIndex(), 0) << AText;
    EXPECT_EQ(F->AsText(), QString::fromUtf8(AText)) << AText;
  }
  // The same token prints as A1 text under A1 settings.
  auto F = W.Parse(QStringLiteral("=R[1]C[1]"), 0, 0);
  W.Host.Settings.SetR1C1Reference(false);
  W.Host.Settings.UpdateBreakChars();
  EXPECT_EQ(F->AsText(), QStringLiteral("=B2"));
}

TEST_F(FormulaParserTest, SheetsNamedLikeReferences)
{
  // Names that read as columns stay plain, as Excel writes them; names that read as a cell in
  // either style ("A1", "R", "C", "RC") are quoted when printed; both read back in A1 and R1C1 style.
  TFakeSheet jan(QStringLiteral("Jan")), dec(QStringLiteral("Dec")), a(QStringLiteral("A")), c(QStringLiteral("C")),
      cell(QStringLiteral("A1")), rc(QStringLiteral("RC")), r(QStringLiteral("R"));
  jan.SetNumber(0, 0, 1);
  dec.SetNumber(0, 0, 12);
  a.SetNumber(0, 0, 3);
  c.SetNumber(0, 0, 4);
  for (TFakeSheet* sheet : {&jan, &dec, &a, &c, &cell, &rc, &r}) W.Host.Sheets.push_back(sheet);
  const std::pair<const char*, const char*> cases[] = {
      {"=SUM(Jan:Dec!A1)", "=SUM(Jan:Dec!A1)"}, {"=SUM(A:C!A1:B2)", "=SUM('A:C'!A1:B2)"}, {"=Jan!A1:B2", "=Jan!A1:B2"},
      {"=A!A1", "=A!A1"},  {"=A1!B2", "='A1'!B2"}, {"=RC!A1", "='RC'!A1"}, {"=R!A1+RC!A:A", "='R'!A1+'RC'!A:A"},
      {"=A:C", "=A:C"},  {"=$A:$C", "=$A:$C"},   {"=SUM(A:C,A1)", "=SUM(A:C,A1)"},
  };
  for (const auto& [text, printed] : cases) {
    auto F = W.Parse(QString::fromUtf8(text));
    EXPECT_EQ(F->ErrorIndex(), 0) << text;
    EXPECT_EQ(F->AsText(), QString::fromUtf8(printed)) << text;
    EXPECT_EQ(W.Parse(F->AsText())->AsText(), QString::fromUtf8(printed)) << text;
  }
  EXPECT_EQ(W.Eval(QStringLiteral("=Jan!A1+Dec!A1*C!A1")), QStringLiteral("49"));
  W.Host.Settings.SetR1C1Reference(true);
  W.Host.Settings.UpdateBreakChars();
  for (const char* text : {"=SUM(Jan:Dec!R1C1)", "='RC'!R1C1", "='R'!R1C1+'RC'!R1C1:R2C2", "=RC+R1C1"}) {
    auto F = W.Parse(QString::fromUtf8(text), 4, 4);
    EXPECT_EQ(F->ErrorIndex(), 0) << text;
    EXPECT_EQ(F->AsText(), QString::fromUtf8(text)) << text;
  }
  EXPECT_EQ(W.Parse(QStringLiteral("=RC!R1C1"), 4, 4)->AsText(), QStringLiteral("='RC'!R1C1"));
  EXPECT_EQ(W.Parse(QStringLiteral("=R:RC!R1C1"), 4, 4)->AsText(), QStringLiteral("='R:RC'!R1C1"));
}

TEST_F(FormulaParserTest, NumbersPrintWithTheShortestExactText)
{
  for (double AValue : {0.1, 1.0 / 3, 2.0 / 3 * 1e-9, 123456.789012345678, 9007199254740993.0, 5e-324, 1.7976931348623157e308}) {
    const QString AText = u'=' + hxSpreadSheetFloatToFormulaText(AValue, u'.');
    auto F = W.Parse(AText);
    ASSERT_EQ(F->ErrorIndex(), 0) << AText.toStdString();
    EXPECT_EQ(F->AsText(), AText);
    auto* AToken = dynamic_cast<ThxSpreadSheetFormulaFloatValueToken*>(F->Tokens());
    ASSERT_NE(AToken, nullptr);
    EXPECT_EQ(AToken->Value(), AValue);
  }
}

TEST_F(FormulaParserTest, ReportsSyntaxErrors)
{
  struct TCase {
    const char* Text;
    ThxSpreadSheetFormulaParserErrorCode Code;
    int Position;
  };
  const TCase ACases[] = {
      {"=\"", pecUnexpectedEndOfString, 1},
      {"=SUM(A1", pecUnexpectedEndOfExpression, 4},
      {"={1,2", pecUnexpectedEndOfArray, 1},
      {"=[1", pecUnexpectedEndOfExternalReference, 1},
      {"=[0]Sheet1!A1", pecInvalidReference, 1},
      {"=++5", pecInvalidExpression, 1},
      {"=-+5", pecInvalidExpression, 1},
      {"=+-A1", pecInvalidExpression, 1},
      {"=%5", pecInvalidExpression, 1},
      {"=1+", pecInvalidExpression, 1},
      {"=)", pecUnknownIdentifier, 1},
      // An unclosed pair inside another is reported at its own opening.
      {"=SUM((1", pecUnexpectedEndOfExpression, 5},
      {"=SUM({1", pecUnexpectedEndOfArray, 5},
      {"=((1)", pecUnexpectedEndOfExpression, 1},
      {"=SUM(\")\"", pecUnexpectedEndOfExpression, 4},
  };
  for (const TCase& C : ACases) {
    ThxSpreadSheetFormulaParser AParser(&W.Host);
    auto F = std::make_unique<ThxSpreadSheetCustomFormula>(&W.Controller, &W.Sheet1);
    EXPECT_TRUE(AParser.ParseFormula(QString::fromUtf8(C.Text), F.get()));
    EXPECT_EQ(AParser.ErrorCode(), C.Code) << C.Text;
    EXPECT_EQ(AParser.ErrorIndex(), C.Position) << C.Text;
    EXPECT_EQ(F->Tokens(), nullptr) << C.Text;
    // The text that did not parse is kept as it was typed.
    EXPECT_EQ(F->AsText(), QString::fromUtf8(C.Text));
    EXPECT_EQ(F->ErrorCode(), hxSpreadSheetParserErrorToFormulaError(C.Code));
  }
  ThxSpreadSheetFormulaParser AParser(&W.Host);
  ThxSpreadSheetCustomFormula F(&W.Controller, &W.Sheet1);
  EXPECT_FALSE(AParser.ParseFormula(QStringLiteral("1+2"), &F));
}

TEST_F(FormulaParserTest, BuildsTheExpectedTokens)
{
  auto F = W.Parse(QStringLiteral("=SUM(1,,2)"));
  auto* AFunction = dynamic_cast<ThxSpreadSheetFormulaFunctionToken*>(F->Tokens());
  ASSERT_NE(AFunction, nullptr);
  ASSERT_EQ(AFunction->ChildCount(), 3);
  EXPECT_NE(dynamic_cast<ThxSpreadSheetFormulaNullToken*>(AFunction->GetItem(1)->FirstChild()), nullptr);

  F = W.Parse(QStringLiteral("=1,2"));
  EXPECT_NE(dynamic_cast<ThxSpreadSheetListToken*>(F->Tokens()), nullptr);
  EXPECT_EQ(F->Tokens()->ChildCount(), 2);

  F = W.Parse(QStringLiteral("=A1 B1"));  // the space is the intersection operator
  auto* AIsect = dynamic_cast<ThxSpreadSheetFormulaOperationToken*>(F->Tokens()->LastSibling());
  ASSERT_NE(AIsect, nullptr);
  EXPECT_EQ(AIsect->Operation(), opIsect);

  F = W.Parse(QStringLiteral("='My Sheet'!A1:B2"));  // one 3D area token over the whole text
  auto* AArea = dynamic_cast<ThxSpreadSheetFormula3DAreaReferenceToken*>(F->Tokens());
  ASSERT_NE(AArea, nullptr);
  EXPECT_EQ(AArea->Next(), nullptr);
  EXPECT_EQ(AArea->SourceStart(), 2);
  EXPECT_EQ(AArea->SourceFinish(), 17);
  EXPECT_EQ(AArea->View(), &W.Sheet2);

  F = W.Parse(QStringLiteral("=-5"));  // the sign is folded into the constant
  auto* AInteger = dynamic_cast<ThxSpreadSheetFormulaIntegerValueToken*>(F->Tokens());
  ASSERT_NE(AInteger, nullptr);
  EXPECT_EQ(AInteger->Value(), -5);
  EXPECT_EQ(AInteger->Next(), nullptr);

  F = W.Parse(QStringLiteral("=+5"));  // +5 keeps its unary plus
  EXPECT_NE(F->Tokens()->Next(), nullptr);

  F = W.Parse(QStringLiteral("=Foo(1,2)"));
  EXPECT_NE(dynamic_cast<ThxSpreadSheetFormulaUnknownFunctionToken*>(F->Tokens()), nullptr);

  // With a comma as decimal separator 1.5 is no number: an unknown name.
  ThxSpreadSheetFormulaParser AGerman(&W.Host);
  AGerman.FormatSettings().SetDecimalSeparator(u',');
  AGerman.FormatSettings().SetListSeparator(u';');
  AGerman.FormatSettings().UpdateBreakChars();
  F = W.Parse(QStringLiteral("=1.5"), 0, 0, &AGerman);
  EXPECT_NE(dynamic_cast<ThxSpreadSheetFormulaUnknownNameToken*>(F->Tokens()), nullptr);
  F = W.Parse(QStringLiteral("=SUM(1,5;2)"), 0, 0, &AGerman);
  EXPECT_EQ(F->ErrorIndex(), 0);
  EXPECT_EQ(F->Tokens()->ChildCount(), 2);
}

TEST_F(FormulaParserTest, ResolvesDefinedNamesByScope)
{
  W.AddName(QStringLiteral("Total"), &W.Sheet1, QStringLiteral("=1"));
  W.AddName(QStringLiteral("Total"), nullptr, QStringLiteral("=2"));
  auto AOnSheet1 = W.Parse(QStringLiteral("=Total"));
  EXPECT_EQ(W.ValueText(AOnSheet1->Value()), QStringLiteral("1"));
  auto AOnSheet2 = std::make_unique<ThxSpreadSheetCustomFormula>(&W.Controller, &W.Sheet2);
  ThxSpreadSheetFormulaParser AParser(&W.Host);
  AParser.ParseFormula(QStringLiteral("=Total"), AOnSheet2.get());
  EXPECT_EQ(W.ValueText(AOnSheet2->Value()), QStringLiteral("2"));
  // Sheet2 has no name Total: an unknown name.
  EXPECT_EQ(W.Eval(QStringLiteral("='My Sheet'!Total")), QStringLiteral("#NAME?"));
  // A name wins over reference-like text; a name followed by "(" is a function call.
  W.AddName(QStringLiteral("AB1"), nullptr, QStringLiteral("=42"));
  EXPECT_EQ(W.Eval(QStringLiteral("=AB1")), QStringLiteral("42"));
}

TEST_F(FormulaParserTest, ExternalLinksAndMissingSheets)
{
  W.Host.Links.push_back(std::make_unique<TFakeExternalLink>(QStringLiteral("C:\\Book1.xlsx")));
  W.Host.Links.push_back(std::make_unique<TFakeExternalLink>(QStringLiteral("C:\\Book2.xlsx")));
  // A workbook the file has no link for is refused whichever way the text names it (by a number
  // beyond the links, by its name, by its folder and name), never read as another reference.
  struct TRefused {
    const char* Text;
    int Position;
  };
  const TRefused refused[] = {
      {"=[3]Sheet1!A1", 1}, {"=1+[3]Sheet1!A1:B2", 3}, {"='[3]Sheet1'!A1", 1},
      {"=[3]!Total", 1},    {"=SUM([3]Sheet1!A1)", 5}, {"=[Other.xlsx]Sheet1!A1", 1},
      {"='/tmp/[Other.xlsx]Sheet1'!A1", 1},
      {"='C:\\Books\\[Book1.xlsx]Sheet1'!A1", 1},  // another folder than link 1's
  };
  for (const TRefused& c : refused) {
    SCOPED_TRACE(c.Text);
    auto F = W.Parse(QString::fromUtf8(c.Text));
    EXPECT_EQ(F->ErrorIndex(), c.Position);
    EXPECT_EQ(F->Tokens(), nullptr);
    EXPECT_EQ(F->AsText(), QString::fromUtf8(c.Text));
  }
  // The links the workbook has, by number, by target and by folder and name.
  W.Host.Links.push_back(std::make_unique<TFakeExternalLink>(QStringLiteral("/tmp/Other.xlsx")));
  for (const char* text : {"=[3]Sheet1!A1", "='[3]Sheet1'!A1", "='/tmp/[Other.xlsx]Sheet1'!A1", "=[/tmp/Other.xlsx]Sheet1!A1"}) {
    auto F = W.Parse(QString::fromUtf8(text));
    EXPECT_EQ(F->ErrorIndex(), 0) << text;
    EXPECT_EQ(F->AsText(), QStringLiteral("=[3]Sheet1!A1")) << text;
  }
  EXPECT_EQ(W.Eval(QStringLiteral("=[1]Sheet1!A1")), QStringLiteral("#REF!"));
  auto F = W.Parse(QStringLiteral("=Sheet9!A1"));
  EXPECT_EQ(F->AsText(), QStringLiteral("=#REF!A1"));
  EXPECT_EQ(W.Eval(QStringLiteral("=Sheet9!A1")), QStringLiteral("#REF!"));
  // Settings that expand external links write the target.
  W.Host.Settings.SetR1C1Reference(false);
}

TEST_F(FormulaParserTest, ValidatesSizeLimits)
{
  auto Check = [&](const QString& AText) {
    auto F = W.Parse(AText);
    F->Validate();
  };
  QString A8192 = QStringLiteral("=\"") + QString(8189, u'x') + u'"';
  ASSERT_EQ(A8192.length(), 8192);
  EXPECT_NO_THROW(Check(A8192));
  QString A8193 = QStringLiteral("=\"") + QString(8190, u'x') + u'"';
  EXPECT_THROW(Check(A8193), EhxSpreadSheetFormulaIsTooLongError);

  auto References = [](int ACount) {
    QString S = QStringLiteral("=SUM(");
    for (int I = 0; I < ACount; ++I) S += (I ? QStringLiteral(",") : QString()) + QStringLiteral("A") + QString::number(I % 100 + 1);
    return S + u')';
  };
  // 2048 references in chains of at most 254 (nested sums of 200 arguments).
  auto Nested = [&](int ACount) {
    QString S = QStringLiteral("=SUM(");
    for (int AGroup = 0; AGroup * 200 < ACount; ++AGroup) {
      if (AGroup) S += u',';
      S += QStringLiteral("SUM(");
      for (int I = AGroup * 200; I < std::min(ACount, AGroup * 200 + 200); ++I)
        S += (I > AGroup * 200 ? QStringLiteral(",") : QString()) + QStringLiteral("A1");
      S += u')';
    }
    return S + u')';
  };
  EXPECT_NO_THROW(Check(Nested(2048)));
  EXPECT_THROW(Check(Nested(2049)), EhxSpreadSheetFormulaIsTooLongError);
  EXPECT_NO_THROW(Check(References(254)));
  EXPECT_THROW(Check(References(255)), EhxSpreadSheetFormulaIsTooLongError);
  // Each call is one level, as Excel counts them: 64 nested calls are the most a formula holds.
  auto Deep = [](int ACount) { return QStringLiteral("=") + QString(QStringLiteral("SUM(")).repeated(ACount) + u'1' + QString(ACount, u')'); };
  EXPECT_NO_THROW(Check(Deep(33)));
  EXPECT_NO_THROW(Check(Deep(64)));
  EXPECT_THROW(Check(Deep(65)), EhxSpreadSheetFormulaIsTooLongError);
}

TEST_F(FormulaParserTest, NestingBeyondTheSizeLimitsIsRefusedWithoutRunningOutOfStack)
{
  // Each group adds a level to the token tree: 64 parentheses are the deepest a formula may hold.
  auto Parens = [](int ACount) { return QStringLiteral("=") + QString(ACount, u'(') + u'1' + QString(ACount, u')'); };
  auto F = W.Parse(Parens(64));
  EXPECT_EQ(F->ErrorIndex(), 0);
  EXPECT_NO_THROW(F->Validate());
  EXPECT_THROW(W.Parse(Parens(65)), EhxSpreadSheetFormulaIsTooLongError);
  // Far deeper than any stack could recurse: refused as soon as the limit is passed.
  const QString deep[] = {
      Parens(20000),
      QStringLiteral("=") + QString(QStringLiteral("IF(1,")).repeated(20000) + u'1' + QString(20000, u')'),
      QStringLiteral("=") + QString(20000, u'{') + u'1' + QString(20000, u'}'),
      QStringLiteral("=") + QString(QStringLiteral("SUM((")).repeated(20000) + u'1' + QString(40000, u')'),
  };
  for (const QString& text : deep) {
    SCOPED_TRACE(text.left(12).toStdString());
    try {
      W.Parse(text);
      ADD_FAILURE() << "no error";
    } catch (const EhxSpreadSheetFormulaIsTooLongError& e) {
      EXPECT_EQ(e.Message(), text);
    }
  }
  // Unclosed ones fail as before, at the innermost opening.
  auto G = W.Parse(QStringLiteral("=") + QString(60, u'(') + u'1');
  EXPECT_EQ(G->ErrorIndex(), 60);
}

TEST_F(FormulaParserTest, NestedListsAreReadOnce)
{
  // ((A1,A2),A3) and so on: each level was once read twice, in time that doubled per level (40
  // levels would not end).
  QString text = QStringLiteral("A1");
  for (int I = 2; I <= 41; ++I) text = QStringLiteral("(%1,A%2)").arg(text).arg(I);
  text.prepend(u'=');
  auto F = W.Parse(text);
  EXPECT_EQ(F->ErrorIndex(), 0);
  EXPECT_EQ(F->AsText(), text);
  for (const char* AText : {"=(1,2)", "=SUM((A1,B2),C3)", "=((A1,A2),(B1,B2))"}) {
    auto G = W.Parse(QString::fromUtf8(AText));
    EXPECT_EQ(G->ErrorIndex(), 0) << AText;
    EXPECT_EQ(G->AsText(), QString::fromUtf8(AText)) << AText;
  }
}

TEST_F(FormulaParserTest, TextHelpers)
{
  EXPECT_EQ(ThxModifyFormulasHelper::GetBracketsBalance(QStringLiteral("=SUM((A1+2")), 2);
  // Brackets inside a text are not the formula's.
  EXPECT_EQ(ThxModifyFormulasHelper::GetBracketsBalance(QStringLiteral("=\")\"")), 0);
  for (QChar C : QStringLiteral("({+-*/^&<=> ,:%")) EXPECT_TRUE(hxSpreadSheetIsFormulaDelimiter(C)) << QString(C).toStdString();
  for (QChar C : QStringLiteral(")}A1")) EXPECT_FALSE(hxSpreadSheetIsFormulaDelimiter(C)) << QString(C).toStdString();
  EXPECT_EQ(hxSpreadSheetFormulaTextWithPrefix(QStringLiteral("A1")), QStringLiteral("=A1"));
  EXPECT_EQ(hxSpreadSheetFormulaTextWithPrefix(QString()), QString());
  EXPECT_EQ(hxSpreadSheetFormulaTextWithoutPrefix(QStringLiteral("=A1")), QStringLiteral("A1"));
}

}  // namespace
