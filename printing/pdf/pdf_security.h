// Encryption of a PDF file by the standard security handler: revision 2 with a 40-bit RC4 key or
// revision 3 with a 128-bit one, an owner and a user password and the permission flags. A helper is
// made for each save; it derives the file identifier, /O, /U, /P and the file key, encrypts every
// stream and string under the key of the object that holds it, and adds the encryption dictionary
// as the file's last object. The passwords live only in the options of the session.
#pragma once

#include "printing/pdf/pdf_file.h"

#include "platform/core/flag_set.h"

#include <QByteArray>
#include <QString>

#include <memory>

enum ThxPSPDFDocumentAction { pdaComment, pdaContentCopy, pdaContentEdit, pdaDocumentAssemble, pdaPrint, pdaPrintHighResolution };
using ThxPSPDFDocumentActions = FlagSet<ThxPSPDFDocumentAction>;
enum ThxPSPDFEncryptKeyLength { pekl40, pekl128 };

// What encryption uses; the passwords are never stored.
struct ThxPSPDFSecurityOptions {
  bool Enabled = false;
  ThxPSPDFEncryptKeyLength KeyLength = pekl128;
  ThxPSPDFDocumentActions AllowActions{pdaComment, pdaContentCopy, pdaContentEdit, pdaDocumentAssemble, pdaPrint,
                                       pdaPrintHighResolution};
  QString OwnerPassword, UserPassword;
  bool operator==(const ThxPSPDFSecurityOptions&) const = default;
};

class ThxPSPDFEncryptCustomHelper;

// The encryption dictionary (no /Type; never encrypted itself).
class ThxPSPDFEncryptCustomInfo final : public ThxPSPDFCustomObject {
public:
  explicit ThxPSPDFEncryptCustomInfo(const ThxPSPDFEncryptCustomHelper& AHelper) : FHelper(AHelper) {}
  void WriteHeader(ThxPSPDFWriter& AWriter) override;

private:
  const ThxPSPDFEncryptCustomHelper& FHelper;
};

class ThxPSPDFEncryptCustomHelper {
public:
  // The helper of the options' key length; a disabled one when security is off. Passwords with
  // characters outside code page 1252 raise EhxPSPDFException (they would lose their letters).
  static std::unique_ptr<ThxPSPDFEncryptCustomHelper> Create(const ThxPSPDFSecurityOptions& AOptions);
  virtual ~ThxPSPDFEncryptCustomHelper();

  bool Enabled() const { return FEnabled; }
  qint32 EncryptionFlags() const { return FEncryptionFlags; }
  // 32 lower-case hexadecimal digits; empty when disabled.
  const QByteArray& FileID() const { return FFileID; }
  const QByteArray& OwnerKey() const { return FOwnerKey; }
  const QByteArray& UserKey() const { return FUserKey; }
  const QByteArray& Key() const { return FKey; }
  ThxPSPDFCustomObject* Info() { return &FInfo; }

  // Encrypts in place under the key of object AObjectIndex (generation 0); nothing when disabled.
  void EncryptBuffer(char* ABuffer, qint64 ABufferSize, int AObjectIndex) const;
  void EncryptBuffer(QByteArray& ABuffer, int AObjectIndex) const { EncryptBuffer(ABuffer.data(), ABuffer.size(), AObjectIndex); }
  // The dictionary, when enabled (it becomes the last object of the file).
  void PopulateExportList(ThxPSPDFObjectList& AList);

  virtual int Revision() const = 0;
  virtual int Version() const = 0;
  virtual int KeyBytes() const = 0;

protected:
  ThxPSPDFEncryptCustomHelper() : FInfo(*this) {}
  virtual qint32 CalculateEncryptionFlags(ThxPSPDFDocumentActions AAllowActions) const = 0;
  // Extra MD5 rounds of the owner digest and the file key (50 at 128 bits).
  virtual int HashRounds() const = 0;
  virtual QByteArray CalculateUserKey() const = 0;
  QByteArray CalculateOwnerKey(const QByteArray& AOwnerPassword, const QByteArray& AUserPassword) const;
  void CalculateKey(const QByteArray& AUserPassword);
  void CreateFileID();

  QByteArray FFileKey;  // the identifier's 16 bytes
  QByteArray FKey;

private:
  void Initialize(const ThxPSPDFSecurityOptions& AOptions);

  bool FEnabled = false;
  qint32 FEncryptionFlags = 0;
  QByteArray FFileID, FOwnerKey, FUserKey;
  ThxPSPDFEncryptCustomInfo FInfo;
};

class ThxPSPDFEncrypt40Helper final : public ThxPSPDFEncryptCustomHelper {
public:
  int Revision() const override { return 2; }
  int Version() const override { return 1; }
  int KeyBytes() const override { return 5; }

protected:
  qint32 CalculateEncryptionFlags(ThxPSPDFDocumentActions AAllowActions) const override;
  int HashRounds() const override { return 0; }
  QByteArray CalculateUserKey() const override;
};

class ThxPSPDFEncrypt128Helper final : public ThxPSPDFEncryptCustomHelper {
public:
  int Revision() const override { return 3; }
  int Version() const override { return 2; }
  int KeyBytes() const override { return 16; }

protected:
  qint32 CalculateEncryptionFlags(ThxPSPDFDocumentActions AAllowActions) const override;
  int HashRounds() const override { return 50; }
  QByteArray CalculateUserKey() const override;
};

// The 32 bytes of a password in the handler's algorithms: code page 1252, cut or padded with the
// standard padding; EhxPSPDFException for characters the code page lacks.
QByteArray hxPSPDFPaddedPassword(const QString& APassword);
