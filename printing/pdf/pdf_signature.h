// One invisible digital signature over a whole PDF file: the interactive form with its signature
// field, the widget annotation that puts the field on the first page, and the signature dictionary
// whose /Contents and /ByteRange are reserved while the file is written and filled in after
// "%%EOF": the bytes outside /Contents are hashed with SHA-1 and the digest signed into a PKCS #7
// message ("adbe.pkcs7.sha1"). A signature that cannot be made fails the save.
#pragma once

#include "printing/pdf/pdf_file.h"
#include "printing/pdf/x509_certificates.h"

#include <QByteArray>
#include <QString>

class ThxPSPDFSignatureOptions {
public:
  using TSigner = QByteArray (*)(const QByteArray& AData, const ThxX509Certificate& ACertificate);

  bool Enabled = false;
  QString Reason, Location, ContactInfo;
  // Never streamed; the key stays in memory.
  ThxX509Certificate Certificate;
  // What turns the digest into the signature.
  TSigner Signer = hxX509SHA1Sign;

  // Copies everything; a source without a certificate leaves the held one.
  void Assign(const ThxPSPDFSignatureOptions& ASource);
  bool operator==(const ThxPSPDFSignatureOptions&) const = default;
};

// Why a certificate cannot sign (no key, no digital-signature usage, a key that is not RSA), or
// empty when it can.
QString hxPSPDFSignatureRefusal(const ThxX509Certificate& ACertificate);

class ThxPSPDFSignature final : public ThxPSPDFCustomObject {
public:
  // Bytes reserved in the output: offset -1 until written.
  struct TPlaceHolder {
    qint64 FOffset = -1;
    qint64 FLength = 0;
    void Initialize() { FOffset = -1; FLength = 0; }
    bool IsValid() const { return FOffset >= 0 && FLength > 0; }
    void Write(const QString& AEntryName, qint64 AEntryLength, ThxPSPDFWriter& AWriter);
  };

  // Raises EhxPSPDFException when the options' certificate cannot sign or the signer gives nothing.
  explicit ThxPSPDFSignature(const ThxPSPDFSignatureOptions& AOptions);
  void WriteHeader(ThxPSPDFWriter& AWriter) override;
  // Fills in the byte range and the signature on the finished output (its position is kept).
  void Write(hxStream& AStream);

private:
  const ThxPSPDFSignatureOptions& FOptions;
  qint64 FContentLength = 0;
  TPlaceHolder FByteRangePlaceHolder;
  TPlaceHolder FContentPlaceHolder;
};

class ThxPSPDFCustomField : public ThxPSPDFObject {
public:
  QString Name;
  virtual void WriteFieldEntries(ThxPSPDFWriter& AWriter);
};

// The signature field; its dictionary is the signature's. Named by a new GUID.
class ThxPSPDFSignatureField final : public ThxPSPDFCustomField {
public:
  explicit ThxPSPDFSignatureField(const ThxPSPDFSignatureOptions& AOptions);
  QString GetType() const override { return QStringLiteral("/Sig"); }
  ThxPSPDFSignature& Signature() { return FSignature; }
  void WriteHeader(ThxPSPDFWriter& AWriter) override { FSignature.WriteHeader(AWriter); }

private:
  ThxPSPDFSignature FSignature;
};

class ThxPSPDFWidgetAnnotation final : public ThxPSPDFObject {
public:
  ThxPSPDFWidgetAnnotation(ThxPSPDFPage& APage, std::unique_ptr<ThxPSPDFSignatureField> AField);
  QString GetType() const override { return QStringLiteral("/Annot"); }
  QString GetSubType() const override { return QStringLiteral("/Widget"); }
  ThxPSPDFSignatureField& Field() { return *FField; }
  void WriteHeader(ThxPSPDFWriter& AWriter) override;
  void PopulateExportList(ThxPSPDFObjectList& AList) override;

private:
  std::unique_ptr<ThxPSPDFSignatureField> FField;
  ThxPSPDFPage& FPage;
};

class ThxPSPDFAcroForm final : public ThxPSPDFObject {
public:
  void Add(std::unique_ptr<ThxPSPDFWidgetAnnotation> AAnnotation) { FFieldList.push_back(std::move(AAnnotation)); }
  int Count() const { return int(FFieldList.size()); }
  ThxPSPDFWidgetAnnotation& Items(int AIndex) { return *FFieldList[size_t(AIndex)]; }
  void WriteHeader(ThxPSPDFWriter& AWriter) override;

private:
  std::vector<std::unique_ptr<ThxPSPDFWidgetAnnotation>> FFieldList;
};
