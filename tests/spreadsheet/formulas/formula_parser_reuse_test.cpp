// A parser kept between formulas reads them as a new parser would, follows the settings of its
// host when they change in place or are swapped, and the token memory is handed out again safely.
#include "tests/spreadsheet/formulas/formula_test_support.h"

#include <cstdint>
#include <cstring>
#include <typeinfo>

namespace {

// A host whose settings object can be swapped for another, as file formats do while reading.
class TSwappingHost : public TFakeHost {
public:
  ThxSpreadSheetFormatSettings& GetFormatSettings() override { return Swapped ? *Swapped : Settings; }
  std::unique_ptr<ThxSpreadSheetFormatSettings> Swapped;
};

// Every token of a tree, depth first: kind, class, source span and printed text.
QString Signature(ThxSpreadSheetCustomFormula& AFormula)
{
  QString S = QString::number(AFormula.ErrorIndex()) + u'|' + AFormula.AsText();
  AFormula.EnumTokens([&](IhxSpreadSheetFormulaToken& AToken) {
    auto& T = static_cast<ThxSpreadSheetFormulaToken&>(AToken);
    S += QStringLiteral("|%1:%2:%3-%4:%5")
             .arg(int(T.TokenKind()))
             .arg(QString::fromLatin1(typeid(T).name()))
             .arg(T.SourceStart())
             .arg(T.SourceFinish())
             .arg(T.ChildCount());
    return false;
  });
  return S;
}

class FormulaParserReuseTest : public ::testing::Test {
protected:
  // The signatures of a text parsed by a new parser and by the kept one.
  std::pair<QString, QString> ParseBothWays(const QString& AText)
  {
    auto AFresh = std::make_unique<ThxSpreadSheetCustomFormula>(&W.Controller, &W.Sheet1, 4, 3);
    W.Controller.Register(AFresh.get());
    ThxSpreadSheetFormulaParser(&W.Host).ParseFormula(AText, AFresh.get());
    auto AKept = std::make_unique<ThxSpreadSheetCustomFormula>(&W.Controller, &W.Sheet1, 4, 3);
    W.Controller.Register(AKept.get());
    Cache.ParseFormula(&W.Host, AText, AKept.get());
    return {Signature(*AFresh), Signature(*AKept)};
  }

  TFormulaWorkbook W;
  ThxSpreadSheetFormulaParserCache Cache;
};

TEST_F(FormulaParserReuseTest, AKeptParserReadsAsANewOne)
{
  W.AddName(QStringLiteral("Total"), nullptr, QStringLiteral("=1"));
  W.AddName(QStringLiteral("AB1"), nullptr, QStringLiteral("=42"));
  // References next to everything that may follow them, numbers at the 32-bit edge, names that
  // look like references, function names in any case and with characters that upper-case to two.
  const char* ATexts[] = {
      "=A1", "=a1+b2", "=A$1", "=$A1", "=$A$1", "=A:C", "=A :C", "=A\n:C", "=A: C", "=A1:B2", "=A1 :B2", "=A1 B1", "=A1,B1",
      "=(A1)", "=A1%", "=A1&\"x\"", "=AB1", "=ab1*2", "=Total", "=total+A1", "=XFD1048576", "=XFE1", "=A0", "=A1B",
      "=1:3", "=$1:$3", "=Sheet1!A1", "=Sheet1!A1:B2", "='My Sheet'!Total", "=#REF!A1", "=R1C1", "=A1C", "=IV65536",
      "=2147483647", "=2147483648", "=-2147483648", "=007", "=99999999999999999999", "=1.5", "=1E5", "=sum(A1:A3)",
      "=Sum (A1)", "=SUMX(1)", "=straße(1)", "=STRASSE(1)", "=_xlfn.UNIQUE(A1:A3)", "=LOG10(100)", "=IF(A1>B1,A1-B1,0)",
      "={1,2;3,4}", "=SUM(1,,2)", "=1,2", "=\"a\"\"b\"", "=\"", "=SUM(A1", "=++5", "=%5", "=)", "=A1 ", "= A1", "=A1\r\n+1",
  };
  for (const char* AText : ATexts) {
    const auto [AFresh, AKept] = ParseBothWays(QString::fromUtf8(AText));
    EXPECT_EQ(AKept, AFresh) << AText;
  }
  // The same in R1C1 style, and with a comma as decimal separator.
  W.Host.Settings.SetR1C1Reference(true);
  W.Host.Settings.UpdateBreakChars();
  for (const char* AText : {"=R1C1", "=RC[-1]", "=R1C1:R2C2", "=R:R", "=C2", "=A1", "=R1C1 R1C2", "=Sheet1!RC"}) {
    const auto [AFresh, AKept] = ParseBothWays(QString::fromUtf8(AText));
    EXPECT_EQ(AKept, AFresh) << AText;
  }
  W.Host.Settings.SetR1C1Reference(false);
  W.Host.Settings.SetDecimalSeparator(u',');
  W.Host.Settings.SetListSeparator(u';');
  W.Host.Settings.UpdateBreakChars();
  for (const char* AText : {"=1,5", "=1.5", "=SUM(1;2)", "=SUM(1,5;2)", "={1;2}"}) {
    const auto [AFresh, AKept] = ParseBothWays(QString::fromUtf8(AText));
    EXPECT_EQ(AKept, AFresh) << AText;
  }
}

TEST_F(FormulaParserReuseTest, FollowsTheSettingsOfItsHost)
{
  TSwappingHost AHost;
  AHost.Sheets = {&W.Sheet1, &W.Sheet2};
  ThxSpreadSheetCustomFormulaController AController(&AHost);
  ThxSpreadSheetCustomFormula F(&AController, &W.Sheet1);
  const auto Parse = [&](const char* AText) {
    Cache.ParseFormula(&AHost, QString::fromUtf8(AText), &F);
    return F.ErrorIndex() == 0 ? F.Tokens() : nullptr;
  };
  // A1 style: R2C1 is a name nobody defined.
  EXPECT_NE(dynamic_cast<ThxSpreadSheetFormulaUnknownNameToken*>(Parse("=R2C1")), nullptr);
  // Changed in place: R1C1 style.
  AHost.Settings.SetR1C1Reference(true);
  EXPECT_NE(dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(Parse("=R2C1")), nullptr);
  AHost.Settings.SetR1C1Reference(false);
  // Other separators in place.
  AHost.Settings.SetListSeparator(u';');
  AHost.Settings.SetDecimalSeparator(u',');
  AHost.Settings.UpdateBreakChars();
  ASSERT_NE(Parse("=SUM(1,5;2)"), nullptr);
  EXPECT_EQ(F.Tokens()->ChildCount(), 2);
  // An operation text changed in place.
  AHost.Settings.SetOperation(opConcat, QStringLiteral("~"));
  AHost.Settings.UpdateBreakChars();
  ASSERT_NE(Parse("=\"a\"~\"b\""), nullptr);
  EXPECT_EQ(W.ValueText(F.Value()), QStringLiteral("\"ab\""));
  // Swapped for another settings object (the defaults: "," separates, "&" joins).
  AHost.Swapped = std::make_unique<ThxSpreadSheetFormatSettings>();
  ASSERT_NE(Parse("=SUM(1,2)"), nullptr);
  EXPECT_EQ(F.Tokens()->ChildCount(), 2);
  EXPECT_EQ(Parse("=\"a\"~\"b\""), nullptr);
  // And back to the changed ones.
  AHost.Swapped.reset();
  EXPECT_NE(Parse("=\"a\"~\"b\""), nullptr);
  // Another host: a parser of its own.
  Cache.ParseFormula(&W.Host, QStringLiteral("=SUM(1,2)"), &F);
  EXPECT_EQ(F.ErrorIndex(), 0);
  EXPECT_EQ(F.Tokens()->ChildCount(), 2);
}

TEST_F(FormulaParserReuseTest, AColumnOfOneShapeParsesIntoOneTree)
{
  // Filled down: every row's formula reads its own row, through one tree from its parse on.
  constexpr int GRows = 6;
  std::vector<ThxSpreadSheetCustomFormula*> AColumn;
  for (int row = 0; row < GRows; ++row) {
    W.Sheet1.SetNumber(row, 0, row);
    W.Sheet1.SetNumber(row, 1, 0.5);
    AColumn.push_back(W.SetFormula(W.Sheet1, row, 3, QStringLiteral("=a%1*2+B%1").arg(row + 1)));
  }
  ASSERT_NE(AColumn[0]->SharedTokens(), nullptr);
  for (int row = 0; row < GRows; ++row) {
    EXPECT_EQ(AColumn[size_t(row)]->SharedTokens(), AColumn[0]->SharedTokens()) << row;
    EXPECT_EQ(AColumn[size_t(row)]->AsText(), QStringLiteral("=A%1*2+B%1").arg(row + 1));
    EXPECT_EQ(AColumn[size_t(row)]->SourceText(), QStringLiteral("=a%1*2+B%1").arg(row + 1));  // as typed until validated
    EXPECT_EQ(W.ValueText(AColumn[size_t(row)]->Value()), QString::number(row * 2 + 0.5));
  }
  // Another shape, a formula that becomes an array formula and one of no cell keep trees of
  // their own; the column keeps its tree.
  ThxSpreadSheetCustomFormula* AOther = W.SetFormula(W.Sheet1, 0, 4, QStringLiteral("=A1*3"));
  EXPECT_NE(AOther->SharedTokens(), AColumn[0]->SharedTokens());
  AColumn[2]->SetArrayFormulaSize(QSize(1, 1));
  EXPECT_EQ(AColumn[2]->SharedTokens(), nullptr);
  EXPECT_EQ(AColumn[2]->AsText(), QStringLiteral("=A3*2+B3"));
  EXPECT_EQ(W.ValueText(AColumn[2]->Value()), QStringLiteral("4.5"));
  ThxSpreadSheetCustomFormula ANoCell(&W.Controller, &W.Sheet1, 1, 3);
  ThxSpreadSheetFormulaParser(&W.Host).ParseFormula(QStringLiteral("=A2*2+B2"), &ANoCell);
  EXPECT_EQ(ANoCell.SharedTokens(), nullptr);
  EXPECT_EQ(AColumn[3]->SharedTokens(), AColumn[0]->SharedTokens());
  EXPECT_EQ(W.ValueText(AColumn[3]->Value()), QStringLiteral("6.5"));
}

TEST_F(FormulaParserReuseTest, TokenMemoryIsHandedOutAgainAligned)
{
  // Tokens of every size the parser makes, freed in a different order than they were made.
  std::vector<std::unique_ptr<ThxSpreadSheetCustomFormula>> AFormulas;
  for (int I = 0; I < 3000; ++I) {
    AFormulas.push_back(W.Parse(QStringLiteral("=SUM(A1:B%1,{1,2},\"t\",Sheet1!C3,1.5,TRUE,#N/A,-A%1%)").arg(I + 1)));
    ASSERT_EQ(AFormulas.back()->ErrorIndex(), 0);
  }
  for (size_t I = 0; I < AFormulas.size(); I += 2) AFormulas[I].reset();
  for (int I = 0; I < 1500; ++I) AFormulas.push_back(W.Parse(QStringLiteral("=IF(A1>B1,A1-B1,0)+Foo(%1)").arg(I)));
  for (const auto& F : AFormulas) {
    if (!F) continue;
    F->EnumTokens([](IhxSpreadSheetFormulaToken& AToken) {
      auto& T = static_cast<ThxSpreadSheetFormulaToken&>(AToken);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&T) % alignof(ThxSpreadSheetFormulaToken), 0u);
      return false;
    });
  }
  EXPECT_EQ(AFormulas[1]->AsText(), QStringLiteral("=SUM(A1:B2,{1,2},\"t\",Sheet1!C3,1.5,TRUE,#N/A,-A2%)"));
  EXPECT_EQ(AFormulas.back()->AsText(), QStringLiteral("=IF(A1>B1,A1-B1,0)+Foo(1499)"));
  // Blocks of every size up to and past the pooled ones, 16-aligned when the size is a multiple
  // of 16.
  std::vector<std::pair<void*, std::size_t>> ABlocks;
  for (std::size_t ASize = 8; ASize <= 320; ASize += 8) {
    void* P = ThxSpreadSheetFormulaToken::operator new(ASize);
    if (ASize % 16 == 0) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(P) % 16, 0u) << ASize;
    }
    std::memset(P, 0xA5, ASize);
    ABlocks.emplace_back(P, ASize);
  }
  for (const auto& [P, ASize] : ABlocks) ThxSpreadSheetFormulaToken::operator delete(P, ASize);
}

}  // namespace
