/*
 * Keeps the built-in number formats, each with a fixed ID, in step with the current regional
 * settings. One constant table drives everything: plain codes are taken from it as they are, while
 * currency and accounting codes are generated from a template and the settings. Construction adds
 * the formats to the owner's collection, and a later Refresh changes the codes of the existing
 * handles. Lookups by ID or code search the handles held here, whereas BuiltInFormatCode and
 * BuiltInIDs read the table alone.
 */
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"

#include "platform/core/format_controller.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_number_format.h"

namespace {

// Decides in CodeOf whether a code is fixed or depends on the settings; Refresh can change only
// the latter.
enum TBuiltInKind { bkFixed, bkCurrency, bkAccounting };

// For bkFixed entries only ID and Code are used. The other two kinds must have a Pattern, because
// CodeOf converts it without testing for null.
struct TBuiltInFormat {
  int ID;
  TBuiltInKind Kind;
  const char16_t* Code;     // the code, or the template of a generated one
  const char16_t* Pattern;  // generated: the pattern
  int ZeroDecimals;         // accounting: 0 gives the zero pattern Z0, 2 gives Z2
  bool Blind;               // accounting: the currency symbol hidden
};

// Templates with numbered places for the generated parts; semicolons separate the sections for
// positive, negative and zero values and for text. The two currency templates differ only in
// showing negative amounts in red.
const char16_t* const kCurrency1 = u"%0:s_);%1:s";
const char16_t* const kCurrency2 = u"%0:s_);[Red]%1:s";
const char16_t* const kAccounting = u"_(%0:s_);_(%1:s;_(%2:s_);_(@_)";

// In creation order (IDs 23-36 do not exist).
const TBuiltInFormat kBuiltInFormats[] = {
  {0, bkFixed, u"GENERAL", nullptr, 0, false},
  {1, bkFixed, u"0", nullptr, 0, false},
  {2, bkFixed, u"0.00", nullptr, 0, false},
  {3, bkFixed, u"#,##0", nullptr, 0, false},
  {4, bkFixed, u"#,##0.00", nullptr, 0, false},
  {5, bkCurrency, kCurrency1, u"#,##0", 0, false},
  {6, bkCurrency, kCurrency2, u"#,##0", 0, false},
  {7, bkCurrency, kCurrency1, u"#,##0.00", 0, false},
  {8, bkCurrency, kCurrency2, u"#,##0.00", 0, false},
  {41, bkAccounting, kAccounting, u"* #,##0", 0, true},
  {42, bkAccounting, kAccounting, u"* #,##0", 0, false},
  {43, bkAccounting, kAccounting, u"* #,##0.00", 2, true},
  {44, bkAccounting, kAccounting, u"* #,##0.00", 2, false},
  {9, bkFixed, u"0%", nullptr, 0, false},
  {10, bkFixed, u"0.00%", nullptr, 0, false},
  {11, bkFixed, u"0.00E+00", nullptr, 0, false},
  {12, bkFixed, u"# ?/?", nullptr, 0, false},
  {13, bkFixed, u"# ?" u"?/??", nullptr, 0, false},  // split so that no trigraph warning comes
  {14, bkFixed, u"m/d/yy", nullptr, 0, false},
  {15, bkFixed, u"d-mmm-yy", nullptr, 0, false},
  {16, bkFixed, u"d-mmm", nullptr, 0, false},
  {17, bkFixed, u"mmm-yy", nullptr, 0, false},
  {18, bkFixed, u"h:mm AM/PM", nullptr, 0, false},
  {19, bkFixed, u"h:mm:ss AM/PM", nullptr, 0, false},
  {20, bkFixed, u"h:mm", nullptr, 0, false},
  {21, bkFixed, u"h:mm:ss", nullptr, 0, false},
  {22, bkFixed, u"m/d/yy h:mm", nullptr, 0, false},
  {37, bkFixed, u"#,##0_);(#,##0)", nullptr, 0, false},
  {38, bkFixed, u"#,##0_);[Red](#,##0)", nullptr, 0, false},
  {39, bkFixed, u"#,##0.00_);(#,##0.00)", nullptr, 0, false},
  {40, bkFixed, u"#,##0.00_);[Red](#,##0.00)", nullptr, 0, false},
  {45, bkFixed, u"mm:ss", nullptr, 0, false},
  {46, bkFixed, u"[h]:mm:ss", nullptr, 0, false},
  {47, bkFixed, u"mm:ss.0", nullptr, 0, false},
  {48, bkFixed, u"##0.0E+0", nullptr, 0, false},
  {49, bkFixed, u"@", nullptr, 0, false},
};

// The zero patterns: an asterisk, a space, a double quote, a minus sign and a double quote (Z0),
// followed by two question marks for two decimals (Z2).
QString ZeroPattern(int ADecimals)
{
  QString result = QStringLiteral("* \"-\"");
  if (ADecimals == 2) result += QStringLiteral("??");
  return result;
}

QString CodeOf(const TBuiltInFormat& AFormat, const FormatSettings& ASettings)
{
  const QString code = QString::fromUtf16(AFormat.Code);
  switch (AFormat.Kind) {
    case bkFixed: return code;
    case bkCurrency:
      return ThxSpreadSheetCurrencyFormatHelper::GenerateCurrencyFormat(ASettings, code, QString::fromUtf16(AFormat.Pattern), QString(), false);
    case bkAccounting:
      return ThxSpreadSheetCurrencyFormatHelper::GenerateCurrencyFormat(ASettings, code, QString::fromUtf16(AFormat.Pattern),
                                                 ZeroPattern(AFormat.ZeroDecimals), AFormat.Blind);
  }
  // Every kind returns inside the switch, so this is reached only by a value outside the enum.
  return code;
}

}  // namespace

// AOwner is kept as a pointer and used again by each Refresh, so it must outlive this object. The
// list is empty at this point, so this first Refresh adds every format.
ThxSpreadSheetPredefinedFormats::ThxSpreadSheetPredefinedFormats(ThxSpreadSheetFormats& AOwner) : FOwner(&AOwner)
{
  Refresh();
}

ThxSpreadSheetPredefinedFormats::~ThxSpreadSheetPredefinedFormats() = default;

// Compares handles by identity: another handle with the same code doesn't count as predefined.
bool ThxSpreadSheetPredefinedFormats::Contains(const ThxSpreadSheetFormatHandle* AFormat) const
{
  for (const auto& item : FItems)
    if (item.Get() == AFormat) return true;
  return false;
}

void ThxSpreadSheetPredefinedFormats::Refresh()
{
  const FormatSettings& settings = TkxFormatController::Instance().Settings();
  for (const TBuiltInFormat& format : kBuiltInFormats) {
    const QString code = CodeOf(format, settings);
    // An existing handle is kept and only its code is changed, so whoever refers to it sees the
    // new code under the same ID. Codes that come out unchanged are skipped, which spares the
    // owner needless changes.
    if (ThxSpreadSheetFormatHandle* existing = GetFormatHandleByID(format.ID)) {
      if (existing->FormatCode() != code) FOwner->ChangeFormatCode(existing, code);
    } else {
      FItems.push_back(FOwner->AddFormat(code, format.ID));
    }
  }
}

// Gives null for an ID that isn't held; Refresh relies on this to tell which formats still have to
// be added.
ThxSpreadSheetFormatHandle* ThxSpreadSheetPredefinedFormats::GetFormatHandleByID(int AID) const
{
  for (const auto& item : FItems)
    if (item->FormatCodeID() == AID) return item.Get();
  return nullptr;
}

// Should two formats have the same code, the one created first wins, so 5 to 8 and 41 to 44 come
// before 37 to 40. Test the result against -1, not 0, because 0 is the ID of GENERAL.
int ThxSpreadSheetPredefinedFormats::GetIDByFormatCode(const QString& AFormatCode) const
{
  for (const auto& item : FItems)
    if (item->FormatCode() == AFormatCode) return item->FormatCodeID();
  return -1;
}

// Builds the code from ASettings, whatever settings the last Refresh used. An ID missing from the
// table, such as 23, gives a null string.
QString ThxSpreadSheetPredefinedFormats::BuiltInFormatCode(int AID, const FormatSettings& ASettings)
{
  for (const TBuiltInFormat& format : kBuiltInFormats)
    if (format.ID == AID) return CodeOf(format, ASettings);
  return QString();
}

const std::vector<int>& ThxSpreadSheetPredefinedFormats::BuiltInIDs()
{
  // Built on the first call and kept until the program ends, so the reference stays valid. The IDs
  // are in creation order, not sorted: 41 to 44 come between 8 and 9.
  static const std::vector<int> ids = [] {
    std::vector<int> result;
    for (const TBuiltInFormat& format : kBuiltInFormats) result.push_back(format.ID);
    return result;
  }();
  return ids;
}
