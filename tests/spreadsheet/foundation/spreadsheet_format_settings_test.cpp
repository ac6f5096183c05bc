/*
 * Checks locale-dependent format settings, the general number text, object links, the exception
 * family and the reading of numbers and dates. A settings object loads its data for the locale
 * that the virtual GetLocaleID names, after which setters may change single values. The break
 * characters are derived from those values and go stale until UpdateBreakChars or UpdateSettings
 * runs. The link tests cover a shared sentinel object that stands in for a released one, so
 * holders never have to follow a dangling pointer.
 */
#include "spreadsheet/foundation/spreadsheet_format_settings.h"

#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

// A settings object that follows another locale, as the control-level settings do.
class GermanFormatSettings : public ThxSpreadSheetFormatSettings {
public:
  // While the base constructor runs, a virtual call cannot reach the override below, so the
  // settings first load for the base class's locale. Calling UpdateSettings again here loads them
  // for 1031.
  GermanFormatSettings() { UpdateSettings(); }
  int GetLocaleID() const override { return 1031; }
};

}  // namespace

TEST(SpreadsheetFormatSettingsTest, FreshSettingsFollowTheInvariantLocale)
{
  ThxSpreadSheetFormatSettings ASettings;
  EXPECT_EQ(ASettings.GetLocaleID(), LOCALE_INVARIANT);
  EXPECT_EQ(ASettings.Data(), hxGetLocaleFormatSettings(LOCALE_INVARIANT));
  EXPECT_NE(ASettings.Calendar(), nullptr);
  EXPECT_EQ(ASettings.DateTimeSystem(), dts1900);
  EXPECT_EQ(ASettings.ArraySeparator(), QChar(u';'));
  EXPECT_FALSE(ASettings.R1C1Reference());
  EXPECT_FALSE(ASettings.ExpandExternalLinks());
  EXPECT_EQ(ASettings.CurrencyFormat(), ASettings.Data().CurrencyString);
  EXPECT_EQ(ASettings.DecimalSeparator(), ASettings.Data().DecimalSeparator);
  EXPECT_EQ(ASettings.ListSeparator(), ASettings.Data().ListSeparator);
  // The index is streamed into the failure message, so a mismatch names the operation.
  for (int I = 0; I < hxSpreadSheetFormulaOperationCount; ++I)
    EXPECT_EQ(ASettings.Operations()[I], hxSpreadSheetDefaultOperations[I]) << I;
}

TEST(SpreadsheetFormatSettingsTest, BreakCharsInTheirOrder)
{
  ThxSpreadSheetFormatSettings ASettings;
  // Fixed by hand so that the expected string does not depend on the list separator of the locale
  // data.
  ASettings.SetListSeparator(u',');
  ASettings.UpdateBreakChars();
  // tab LF CR $ " ! : ' ( ) { }, array and list separators, [ ], then the one-character operations.
  EXPECT_EQ(ASettings.BreakChars(), QStringLiteral("\t\n\r$\"!:'(){};,[]+-*/^&<=> ,:-%"));

  // In R1C1 notation brackets enclose relative offsets, as in R[-1]C[2], so they must not split
  // the text there. The setter alone leaves the old string in place.
  ASettings.SetR1C1Reference(true);
  EXPECT_TRUE(ASettings.BreakChars().contains(u'['));  // only UpdateBreakChars refreshes them
  ASettings.UpdateBreakChars();
  EXPECT_EQ(ASettings.BreakChars(), QStringLiteral("\t\n\r$\"!:'(){};,+-*/^&<=> ,:-%"));
  EXPECT_FALSE(ASettings.BreakChars().contains(u'['));
  EXPECT_FALSE(ASettings.BreakChars().contains(u']'));

  ASettings.SetListSeparator(u';');
  ASettings.SetArraySeparator(u'\\');
  ASettings.SetOperation(opUnion, QStringLiteral(";"));
  // Replacing "<>" by "!=" leaves the expected string unchanged, since both have two characters.
  // The new union text ";" does show up, after the space where the comma stood.
  ASettings.SetOperation(opNE, QStringLiteral("!="));
  ASettings.UpdateBreakChars();
  EXPECT_EQ(ASettings.BreakChars(), QStringLiteral("\t\n\r$\"!:'(){}\\;+-*/^&<=> ;:-%"));

  // UpdateSettings starts again from the defaults.
  ASettings.UpdateSettings();
  EXPECT_FALSE(ASettings.R1C1Reference());
  EXPECT_EQ(ASettings.Operation(opNE), QStringLiteral("<>"));
  EXPECT_TRUE(ASettings.BreakChars().startsWith(QStringLiteral("\t\n\r")));
  EXPECT_TRUE(ASettings.BreakChars().contains(u'['));
  EXPECT_TRUE(ASettings.BreakChars().contains(u']'));
}

TEST(SpreadsheetFormatSettingsTest, AssignCopiesWhatBothSidesHave)
{
  GermanFormatSettings ASource;
  EXPECT_EQ(ASource.Data(), hxGetLocaleFormatSettings(1031));
  // The values set here differ from the defaults, so a field that Assign forgot would show up in
  // the target.
  ASource.SetDateTimeSystem(dts1904);
  ASource.SetArraySeparator(u'\\');
  ASource.SetCurrencyFormat(QStringLiteral("EUR"));
  ASource.SetOperation(opUnion, QStringLiteral(";"));
  ASource.SetR1C1Reference(true);
  ASource.UpdateBreakChars();

  ThxSpreadSheetFormatSettings ATarget;
  ATarget.Assign(ASource);
  // The data is taken from the source and not reloaded: the target's own GetLocaleID still answers
  // with the invariant locale.
  EXPECT_EQ(ATarget.Data(), ASource.Data());
  EXPECT_EQ(ATarget.Calendar(), ASource.Calendar());
  EXPECT_EQ(ATarget.DateTimeSystem(), dts1904);
  EXPECT_EQ(ATarget.ArraySeparator(), QChar(u'\\'));
  EXPECT_EQ(ATarget.CurrencyFormat(), QStringLiteral("EUR"));
  EXPECT_EQ(ATarget.Operations(), ASource.Operations());
  EXPECT_TRUE(ATarget.R1C1Reference());
  EXPECT_EQ(ATarget.BreakChars(), ASource.BreakChars());

  // From the base class only the base fields.
  ThxSpreadSheetCustomFormatSettings ABase;
  // Data and the date system are replaced, while the currency format and the R1C1 flag keep what
  // the previous Assign brought.
  ATarget.Assign(ABase);
  EXPECT_EQ(ATarget.Data(), ABase.Data());
  EXPECT_EQ(ATarget.DateTimeSystem(), dts1900);
  EXPECT_EQ(ATarget.CurrencyFormat(), QStringLiteral("EUR"));
  EXPECT_TRUE(ATarget.R1C1Reference());

  // And the base class takes only its own from a full one.
  ABase.Assign(ASource);
  EXPECT_EQ(ABase.Data(), ASource.Data());
  EXPECT_EQ(ABase.DateTimeSystem(), dts1904);
}

TEST(SpreadsheetFormatSettingsTest, FunctionNameIsTheStoredTextUpperCased)
{
  const hxResourceString AName{"sTestFunctionName", QStringLiteral("Sum")};
  ThxResourceStringsMapLocalizer ALocalizer;
  ALocalizer.SetText(QStringLiteral("sTestFunctionName"), QStringLiteral("Summe"));
  // The repository is shared by the whole program and is given a pointer to a local object, so it
  // has to be reset before this test returns.
  hxResourceStringsRepository().SetLocalizer(&ALocalizer);
  // The localizer offers "Summe", but the name comes from the text stored in the resource string
  // itself, "Sum".
  EXPECT_EQ(ThxSpreadSheetFormatSettings().GetFunctionName(AName), QStringLiteral("SUM"));
  hxResourceStringsRepository().SetLocalizer(nullptr);
}

TEST(SpreadsheetFormatSettingsTest, FloatToGeneralText)
{
  struct Case {
    double Value;
    const char* Expected;
  };
  // The fixed form has room for 11 characters without the sign: 1/3 becomes "0.333333333", and
  // -1/3 gets its minus on top. 1234567890.5 would need 12, so it is rounded to a whole number,
  // with the half going up. Above 1E11, six significant digits and an exponent are used. Below
  // 1E-8 the length decides: 0.000000005 fits in 11 characters and stays fixed.
  const Case ACases[] = {
    {123.456, "123.456"},
    {-123.456, "-123.456"},
    {1.0 / 3, "0.333333333"},
    {-1.0 / 3, "-0.333333333"},
    {2.0 / 3, "0.666666667"},
    {123456789012.0, "1.23457E+11"},
    {-123456789012.0, "-1.23457E+11"},
    {100000000000.0, "100000000000"},  // 1E11 itself stays fixed
    {12345678901.0, "12345678901"},
    {1234567890.5, "1234567891"},
    {0.00000000001234, "1.234E-11"},
    {-0.00000000001234, "-1.234E-11"},
    {0.0000000001, "1E-10"},             // below 1E-8 and "0.0000000001" is 12 characters long
    {0.000000001234567, "1.23457E-09"},   // below 1E-8 with more than 11 characters
    {0.000000005, "0.000000005"},
    {0, "0"},
    {1, "1"},
    {-7, "-7"},
    {2.5, "2.5"},
    {1e15, "1E+15"},
  };
  const ThxSpreadSheetFormatSettings ASettings;
  for (const Case& C : ACases)
    EXPECT_EQ(hxSpreadSheetFloatToGeneralText(ASettings, C.Value), QString::fromLatin1(C.Expected)) << C.Value;

  // The plain FormatSettings overload is used here; the separator applies to the fixed form and to
  // the mantissa of the exponent form.
  FormatSettings AComma;
  AComma.DecimalSeparator = u',';
  EXPECT_EQ(hxSpreadSheetFloatToGeneralText(AComma, 123.456), QStringLiteral("123,456"));
  EXPECT_EQ(hxSpreadSheetFloatToGeneralText(AComma, 0.00000000001234), QStringLiteral("1,234E-11"));
}

TEST(SpreadsheetObjectLinkTest, LinkSeesTheInvalidObjectAfterRelease)
{
  ThxObject AModelObject;
  Ref<IhxSpreadSheetObjectLink> ALink = ThxSpreadSheetObjectLink::Create(&AModelObject);
  Ref<IhxSpreadSheetObjectLink> ASecond = ALink;
  EXPECT_EQ(ALink->GetObject(), &AModelObject);
  EXPECT_TRUE(ThxSpreadSheetInvalidObject::IsLive(ALink->GetObject()));
  // The count belongs to the link and not to the model object, which lives on the stack and is not
  // owned by it.
  EXPECT_EQ(static_cast<ThxSpreadSheetObjectLink*>(ALink.Get())->RefCount(), 2);

  // Both references share one link, so releasing through the first changes what the second sees.
  // The result is the sentinel and not null, so callers should ask IsLive.
  ALink->ReleaseObject();
  EXPECT_EQ(ASecond->GetObject(), ThxSpreadSheetInvalidObject::Instance());
  EXPECT_TRUE(ThxSpreadSheetInvalidObject::IsInvalid(ASecond->GetObject()));
  EXPECT_FALSE(ThxSpreadSheetInvalidObject::IsLive(ASecond->GetObject()));
  ALink = nullptr;  // the sanitizer checks that the last release frees the link
  ASecond = nullptr;
}

TEST(SpreadsheetObjectLinkTest, InvalidObjectInstance)
{
  ThxSpreadSheetInvalidObject* AInstance = ThxSpreadSheetInvalidObject::Instance();
  EXPECT_EQ(AInstance, ThxSpreadSheetInvalidObject::Instance());
  EXPECT_FALSE(ThxSpreadSheetInvalidObject::IsLive(nullptr));
  EXPECT_FALSE(ThxSpreadSheetInvalidObject::IsLive(AInstance));
  // IsInvalid is not the opposite of IsLive: for null both are false. The cast chooses the object
  // overload, since a bare nullptr would also fit the link overload used further down.
  EXPECT_FALSE(ThxSpreadSheetInvalidObject::IsInvalid(static_cast<const ThxObject*>(nullptr)));
  ThxObject AOther;
  EXPECT_TRUE(ThxSpreadSheetInvalidObject::IsLive(&AOther));

  ThxObject* AVariable = &AOther;
  // The variable is passed by reference and redirected to the sentinel; AOther itself is not
  // touched.
  ThxSpreadSheetInvalidObject::AssignTo(AVariable);
  EXPECT_TRUE(ThxSpreadSheetInvalidObject::IsInvalid(AVariable));

  // As a link it refers to itself, is not counted and ignores ReleaseObject.
  Ref<IhxSpreadSheetObjectLink> ALink(AInstance);
  EXPECT_EQ(ALink->GetObject(), AInstance);
  ALink->ReleaseObject();
  EXPECT_EQ(ALink->GetObject(), AInstance);
  EXPECT_TRUE(ThxSpreadSheetInvalidObject::IsInvalid(ALink.Get()));
  // Dropping the last Ref must not destroy the shared instance, which the next line still uses.
  ALink = nullptr;
  EXPECT_EQ(ThxSpreadSheetInvalidObject::Instance()->GetObject(), AInstance);
}

TEST(SpreadsheetExceptionsTest, FamilyAndMessages)
{
  try {
    // Thrown as the reader error and caught as the format error, which shows the inheritance; the
    // argument replaces the placeholder in the message.
    throw EhxSpreadSheetReaderError(shxErrorFileIsCorrupted, {QStringLiteral("book.xlsx")});
  } catch (const EhxSpreadSheetFormatError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("File \"book.xlsx\" is corrupted"));
  }
  // EXPECT_THROW also accepts derived classes, so naming a base here checks the family.
  EXPECT_THROW(throw EhxSpreadSheetProtectionError(shxErrorCellProtected), EhxSpreadSheetError);
  EXPECT_THROW(throw EhxSpreadSheetCircularReferencesError(QStringLiteral("x")), EhxException);
  const EhxSpreadSheetError APlain(shxErrorDocumentIsCorrupted);
  EXPECT_STREQ(APlain.what(), "Document is corrupted");
}

TEST(SpreadsheetFormatSettingsTest, TryStrToNumericReadsNumbersThenDates)
{
  // The function under test reads with the user's settings, so the inputs are put together from
  // the separators of the machine the test runs on.
  const FormatSettings AUser = hxGetUserFormatSettings();
  const QChar ADecimal = AUser.DecimalSeparator;
  const QChar ADate = AUser.DateSeparator;
  double AValue = -1;
  EXPECT_TRUE(hxSpreadSheetTryStrToNumeric(QStringLiteral("12") + ADecimal + QStringLiteral("5"), AValue));
  EXPECT_DOUBLE_EQ(AValue, 12.5);
  EXPECT_TRUE(hxSpreadSheetTryStrToNumeric(QStringLiteral("-3E2"), AValue));
  EXPECT_DOUBLE_EQ(AValue, -300);
  EXPECT_TRUE(hxSpreadSheetTryStrToNumeric(QStringLiteral("2020") + ADate + QStringLiteral("12") + ADate +
                                             QStringLiteral("31"), AValue));
  EXPECT_DOUBLE_EQ(AValue, EncodeDate(2020, 12, 31));
  EXPECT_TRUE(hxSpreadSheetTryStrToNumeric(QStringLiteral("10") + AUser.TimeSeparator + QStringLiteral("30"), AValue));
  // A time is a fraction of a day: 10:30 is 10.5 hours, 10.5 / 24 = 0.4375.
  EXPECT_DOUBLE_EQ(AValue, 10.5 / 24);

  // A marker value: when the text cannot be read, the output must keep it.
  AValue = 7;
  EXPECT_FALSE(hxSpreadSheetTryStrToNumeric(QStringLiteral("abc"), AValue));
  EXPECT_FALSE(hxSpreadSheetTryStrToNumeric(QString(), AValue));
  EXPECT_EQ(AValue, 7);
}
