// Sheet protection and the password infos: the 16-bit key of the binary formats, the salted and
// iterated digest, the sheet's permissions, and the password hash algorithms shared with the
// document encryption of the file formats.
//
// The 16-bit key is a compatibility verifier, not security: many passwords share a key.
#pragma once

#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

enum class ThxHashAlgorithmType {
  None, MD2, MD4, MD5, SHA1, MAC, Ripemd, Ripemd160, Reserved1, HMAC, Reserved2, Reserved3, SHA256, SHA384, SHA512
};

// A digest: Reset, Add bytes, GetHash.
class ThxHashAlgorithm {
public:
  virtual ~ThxHashAlgorithm() = default;
  virtual void Reset() = 0;
  virtual void Add(const QByteArray& ABytes) = 0;
  // The digest of what was added since the last Reset (kept as LastHash; the digest restarts).
  virtual QByteArray GetHash() = 0;
  const QByteArray& LastHash() const { return FLastHash; }

protected:
  QByteArray FLastHash;
};

// The counted base of the infos.
class ThxSpreadSheetCustomProtectionInfo : public IhxSpreadSheetProtectionInfo {
public:
  void AddRef() noexcept override { ++FRefCount; }
  void Release() noexcept override { if (--FRefCount == 0) delete this; }
  // True when APassword matches; the checked text then becomes Password.
  bool CheckPassword(const QString& APassword) override;
  const QString& Password() const { return FPassword; }

protected:
  ThxSpreadSheetCustomProtectionInfo() = default;
  ~ThxSpreadSheetCustomProtectionInfo() override = default;
  // Called by the factories: stores the password and derives its hash.
  void InitPassword(const QString& APassword);
  virtual bool DoCheckPassword(const QString& APassword) = 0;
  virtual void DoSetPassword(const QString& APassword) = 0;

private:
  QString FPassword;
  int FRefCount = 0;
};

class ThxSpreadSheetStandardProtectionInfo : public ThxSpreadSheetCustomProtectionInfo {
public:
  // An info for a password (its key derived).
  static Ref<ThxSpreadSheetStandardProtectionInfo> Create(const QString& APassword);
  // An info for a stored key.
  static Ref<ThxSpreadSheetStandardProtectionInfo> CreateFromKey(quint16 AKeyWord);

  quint16 KeyWord() const { return FKeyWord; }
  void SetKeyWord(quint16 AValue) { FKeyWord = AValue; }
  // Four upper-case hex digits; writing pads to four with "0" and reads the leading hex digits
  // (digits after the first other character are dropped, the rest of the key is 0).
  QString KeyWordAsString() const;
  void SetKeyWordAsString(const QString& AValue);

protected:
  bool DoCheckPassword(const QString& APassword) override;
  void DoSetPassword(const QString& APassword) override;

private:
  quint16 FKeyWord = 0;
};

class ThxSpreadSheetStrongProtectionInfo : public ThxSpreadSheetCustomProtectionInfo {
public:
  // A new SHA-256 info with 10000 rounds and a fresh 64-byte salt for the password.
  static Ref<ThxSpreadSheetStrongProtectionInfo> Create(const QString& APassword);
  // An info from stored attributes (no password).
  static Ref<ThxSpreadSheetStrongProtectionInfo> CreateFromHash(ThxHashAlgorithmType AAlgorithm, const QByteArray& AHash,
                                                               const QByteArray& ASalt, int ASpinCount);

  static constexpr int MaxSpinCount = 10000000;

  ThxHashAlgorithmType HashAlgorithm() const { return FHashAlgorithm; }
  void SetHashAlgorithm(ThxHashAlgorithmType AValue) { FHashAlgorithm = AValue; }
  const QByteArray& HashValue() const { return FHashValue; }
  void SetHashValue(const QByteArray& AValue) { FHashValue = AValue; }
  const QByteArray& SaltValue() const { return FSaltValue; }
  void SetSaltValue(const QByteArray& AValue) { FSaltValue = AValue; }
  int SpinCount() const { return FSpinCount; }
  // Capped at MaxSpinCount, so that a stored count cannot stall a password check.
  void SetSpinCount(int AValue);
  QString HashValueAsString() const { return QString::fromLatin1(FHashValue.toBase64()); }
  void SetHashValueAsString(const QString& AValue);
  QString SaltValueAsString() const { return QString::fromLatin1(FSaltValue.toBase64()); }
  void SetSaltValueAsString(const QString& AValue);

  QByteArray CalculateHash(const QString& APassword) const;

protected:
  // False for every password when the algorithm has no digest here.
  bool DoCheckPassword(const QString& APassword) override;
  void DoSetPassword(const QString& APassword) override;

private:
  ThxHashAlgorithmType FHashAlgorithm = ThxHashAlgorithmType::SHA256;
  QByteArray FHashValue;
  QByteArray FSaltValue;
  int FSpinCount = 10000;
};

// ---------------------------------------------------------------------------------------------

class ThxSpreadSheetSheetProtectionOptions : public ThxSpreadSheetCustomProtectionOptions {
public:
  enum TPermission {
    pAllowDeleteColumns, pAllowDeleteRows, pAllowEditContainers, pAllowEditHyperlinks, pAllowFormatCells,
    pAllowInsertColumns, pAllowInsertRows, pAllowResizeColumns, pAllowResizeRows, pAllowSelectLockedCells,
    pAllowSelectUnlockedCells, pAllowSort
  };
  static constexpr int PermissionCount = 12;

  explicit ThxSpreadSheetSheetProtectionOptions(std::function<void()> AOnChange = {});

  bool GetPermission(int AIndex) const { return FPermissions[std::size_t(AIndex)]; }
  void SetPermission(int AIndex, bool AValue);
  // Not protected, or granted.
  bool GetActualPermission(int AIndex) const { return !Protected() || GetPermission(AIndex); }

#define HX_PERMISSION(Name)                                                          \
  bool Name() const { return GetPermission(p##Name); }                               \
  bool Actual##Name() const { return GetActualPermission(p##Name); }
  HX_PERMISSION(AllowDeleteColumns)
  HX_PERMISSION(AllowDeleteRows)
  HX_PERMISSION(AllowEditContainers)
  HX_PERMISSION(AllowEditHyperlinks)
  HX_PERMISSION(AllowFormatCells)
  HX_PERMISSION(AllowInsertColumns)
  HX_PERMISSION(AllowInsertRows)
  HX_PERMISSION(AllowResizeColumns)
  HX_PERMISSION(AllowResizeRows)
  HX_PERMISSION(AllowSelectLockedCells)
  HX_PERMISSION(AllowSelectUnlockedCells)
  HX_PERMISSION(AllowSort)
#undef HX_PERMISSION

  void SetAllowDeleteColumns(bool AValue) { SetPermission(pAllowDeleteColumns, AValue); }
  void SetAllowDeleteRows(bool AValue) { SetPermission(pAllowDeleteRows, AValue); }
  void SetAllowEditContainers(bool AValue) { SetPermission(pAllowEditContainers, AValue); }
  void SetAllowEditHyperlinks(bool AValue) { SetPermission(pAllowEditHyperlinks, AValue); }
  void SetAllowFormatCells(bool AValue) { SetPermission(pAllowFormatCells, AValue); }
  void SetAllowInsertColumns(bool AValue) { SetPermission(pAllowInsertColumns, AValue); }
  void SetAllowInsertRows(bool AValue) { SetPermission(pAllowInsertRows, AValue); }
  void SetAllowResizeColumns(bool AValue) { SetPermission(pAllowResizeColumns, AValue); }
  void SetAllowResizeRows(bool AValue) { SetPermission(pAllowResizeRows, AValue); }
  // True first sets AllowSelectUnlockedCells.
  void SetAllowSelectLockedCells(bool AValue);
  // False first clears AllowSelectLockedCells.
  void SetAllowSelectUnlockedCells(bool AValue);
  void SetAllowSort(bool AValue) { SetPermission(pAllowSort, AValue); }

  // The inherited step, then the twelve permissions and one change.
  void Assign(const ThxSpreadSheetCustomProtectionOptions& ASource) override;

private:
  std::array<bool, PermissionCount> FPermissions{};
};

// ---------------------------------------------------------------------------------------------

class ThxPasswordHashCodeCalculator {
public:
  // The first 15 UTF-16 units, each its low byte, or its high byte when the low one is 0.
  static QByteArray CalculatePasswordBytes(const QString& APassword);
  static int CalculateKeyLowWord(const QByteArray& ABytes);
  // ABytes must hold 1..15 bytes.
  static int CalculateKeyHighWord(const QByteArray& ABytes);
  static quint32 CalculateKey(const QString& APassword);
  static QByteArray CalculateLegacyPasswordHash(const QString& APassword);
  static QByteArray CalculateOpenOfficePasswordHash(const QString& APassword);
  // nullptr for None; raises EhxException "Unsupported hash algorithm (Code: %d)." for an id
  // without a digest.
  static std::unique_ptr<ThxHashAlgorithm> GetHashAlgorithm(ThxHashAlgorithmType AType);
  // Leaves the final digest in AHash.
  static void CalculatePasswordHash(const QByteArray& APassword, const QByteArray& ASalt, int ASpinCount, ThxHashAlgorithm& AHash,
                                    bool AIteratorFirst);
  static void CalculatePasswordHash(const QString& APassword, const QByteArray& ASalt, int ASpinCount, ThxHashAlgorithm& AHash,
                                    bool AIteratorFirst);
  static QByteArray CalculatePasswordHash(const QString& APassword, const QByteArray& ASalt, int ASpinCount,
                                          ThxHashAlgorithmType AHashType, bool AIteratorFirst);
  static QByteArray CalculateRichEditPasswordHash(const QString& APassword, const QByteArray& ASalt, int ASpinCount,
                                                  ThxHashAlgorithmType AHashType);
  static QString KeyToHex(quint32 AKey);
};

// ACount random bytes, none of them 0, from the cryptographic source.
QByteArray hxSpreadSheetRandomSalt(int ACount);
