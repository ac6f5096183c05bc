/*
 * Pins down how sheet protection stores and checks passwords and how the sheet permissions affect
 * each other. The first two tests go through the objects that keep a key word or a salted hash,
 * and the third calls the hash calculator directly. The last one switches protection on and
 * watches the permissions and the change callback.
 */
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"

#include "platform/core/hx_exception.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(GridProtection, StandardKey)
{
  auto info = ThxSpreadSheetStandardProtectionInfo::Create(QString());
  EXPECT_EQ(info->KeyWord(), 0xCE4B);
  EXPECT_TRUE(info->CheckPassword(QString()));
  EXPECT_FALSE(info->CheckPassword(QStringLiteral("x")));
  // Both texts share their first 15 characters and differ after them, yet the second passes, so
  // nothing past the 15th character decides the match.
  auto a = ThxSpreadSheetStandardProtectionInfo::Create(QStringLiteral("abcdefghijklmnoXYZ"));
  EXPECT_TRUE(a->CheckPassword(QStringLiteral("abcdefghijklmnoQQ")));
  // A successful check makes Password() return the text that matched, not the one given to Create.
  EXPECT_EQ(a->Password(), QStringLiteral("abcdefghijklmnoQQ"));
  // The low byte of 0x4100 is zero, so the high byte 0x41 stands for the character.
  EXPECT_EQ(ThxPasswordHashCodeCalculator::CalculatePasswordBytes(QString(QChar(0x4100))), QByteArray("\x41"));
  info->SetKeyWord(0x004B);
  EXPECT_EQ(info->KeyWordAsString(), QStringLiteral("004B"));
  info->SetKeyWordAsString(QStringLiteral("4b"));
  EXPECT_EQ(info->KeyWord(), 0x004B);
}

TEST(GridProtection, StrongInfo)
{
  auto a = ThxSpreadSheetStrongProtectionInfo::Create(QStringLiteral("secret"));
  auto b = ThxSpreadSheetStrongProtectionInfo::Create(QStringLiteral("secret"));
  EXPECT_NE(a->SaltValue(), b->SaltValue());
  EXPECT_EQ(a->SaltValue().size(), 64);
  EXPECT_FALSE(a->SaltValue().contains('\0'));
  EXPECT_EQ(a->SpinCount(), 10000);
  EXPECT_EQ(int(a->HashAlgorithm()), 12);
  EXPECT_TRUE(a->CheckPassword(QStringLiteral("secret")));
  EXPECT_FALSE(a->CheckPassword(QStringLiteral("Secret")));
  // An algorithm without a digest accepts nothing; a stored spin count is capped.
  auto c = ThxSpreadSheetStrongProtectionInfo::CreateFromHash(ThxHashAlgorithmType::MD2, QByteArray(16, 'x'), QByteArray(), 2000000000);
  EXPECT_FALSE(c->CheckPassword(QStringLiteral("secret")));
  EXPECT_EQ(c->SpinCount(), ThxSpreadSheetStrongProtectionInfo::MaxSpinCount);
  // With no algorithm and an empty stored hash, even the empty password must be refused.
  auto d = ThxSpreadSheetStrongProtectionInfo::CreateFromHash(ThxHashAlgorithmType::None, QByteArray(), QByteArray(), 0);
  EXPECT_FALSE(d->CheckPassword(QString()));
}

TEST(GridProtection, HashCalculator)
{
  // Spin count 0: the digest of salt and password (SHA-1 of "" + UTF-16LE "a").
  const QByteArray h = ThxPasswordHashCodeCalculator::CalculatePasswordHash(QStringLiteral("a"), QByteArray(), 0,
                                                                             ThxHashAlgorithmType::SHA1, false);
  EXPECT_EQ(h.toHex(), ThxPasswordHashCodeCalculator::CalculateOpenOfficePasswordHash(QStringLiteral("a")).toHex());
  EXPECT_TRUE(ThxPasswordHashCodeCalculator::CalculateLegacyPasswordHash(QString()).isEmpty());
  EXPECT_EQ(ThxPasswordHashCodeCalculator::CalculateRichEditPasswordHash(QString(), QByteArray(), 0, ThxHashAlgorithmType::None),
            QByteArray(4, '\0'));
  EXPECT_THROW(ThxPasswordHashCodeCalculator::GetHashAlgorithm(ThxHashAlgorithmType::MAC), EhxException);
}

TEST(GridProtection, SheetOptions)
{
  int changes = 0;
  ThxSpreadSheetSheetProtectionOptions options([&] { ++changes; });
  for (int i = 0; i < ThxSpreadSheetSheetProtectionOptions::PermissionCount; ++i) EXPECT_TRUE(options.GetActualPermission(i));
  options.SetProtected(true);
  int actual = 0;
  for (int i = 0; i < ThxSpreadSheetSheetProtectionOptions::PermissionCount; ++i) actual += options.GetActualPermission(i);
  EXPECT_EQ(actual, 3);
  // The two flags are coupled: locked cells are selectable only while unlocked ones are, so
  // clearing one here clears the other, and setting the other brings both back.
  options.SetAllowSelectUnlockedCells(false);
  EXPECT_FALSE(options.AllowSelectLockedCells());
  options.SetAllowSelectLockedCells(true);
  EXPECT_TRUE(options.AllowSelectUnlockedCells());
  changes = 0;
  ThxSpreadSheetSheetProtectionOptions copy;
  copy.Assign(options);
  // The values handed back are the ones options already has, and the callback still runs exactly
  // once for the whole assignment.
  options.Assign(copy);
  EXPECT_EQ(changes, 1);
}

}  // namespace
