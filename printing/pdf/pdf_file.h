// The PDF document as a tree of objects and its writer. ThxPSPDFFile collects pages (each with its
// content), one shared resource dictionary (fonts, images, patterns), the catalog, the page tree and
// the document information, then writes them in one pass: header, every object in a fixed order (a
// stream's length as a separate object right after it), the cross-reference table and the trailer.
// Text is written in code page 1252 with CR LF line ends; streams may be deflated (zlib, level 9).
#pragma once

#include "platform/core/colors.h"
#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"
#include "printing/ps_patterns.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QString>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

class EhxPSPDFException : public EhxException {
public:
  using EhxException::EhxException;
};

// pstJPEG: a JPEG file's bytes, written as they are (/DCTDecode, never deflated).
enum ThxPSPDFStreamType { pstNone, pstText, pstImage, pstJPEG };

class ThxPSPDFWriter;
class ThxPSPDFObjectList;
class ThxPSPDFLength;
class ThxPSPDFFile;
class ThxPSPDFPageContent;
class ThxPSPDFCustomFont;
class ThxPSPDFFontList;
class ThxPSPDFEncryptCustomHelper;
struct ThxPSPDFSecurityOptions;
class ThxPSPDFSignatureOptions;
class ThxPSPDFSignature;
class ThxPSPDFAcroForm;
struct ThxCanvasFont;

class ThxPSPDFCustomObject {
public:
  virtual ~ThxPSPDFCustomObject();
  int Index() const { return FIndex; }
  void SetIndex(int AIndex) { FIndex = AIndex; }
  ThxPSPDFLength* ContentStreamLength() const { return FContentStreamLength.get(); }

  virtual ThxPSPDFStreamType GetStreamType() const { return pstNone; }
  virtual void WriteObjectBegin(ThxPSPDFWriter& AWriter);
  virtual void WriteObjectEnd(ThxPSPDFWriter& AWriter);
  virtual void WriteContent(ThxPSPDFWriter& AWriter) {}
  virtual void WriteHeader(ThxPSPDFWriter& AWriter) {}
  virtual void PopulateExportList(ThxPSPDFObjectList& AList);
  virtual void SaveTo(ThxPSPDFWriter& AWriter);

private:
  std::unique_ptr<ThxPSPDFLength> FContentStreamLength;
  int FIndex = 0;
};

class ThxPSPDFObject : public ThxPSPDFCustomObject {
public:
  virtual QString GetSubType() const { return QString(); }
  virtual QString GetType() const { return QString(); }
  void WriteHeader(ThxPSPDFWriter& AWriter) override;
};

// Objects in export order, not owned; an object is added once.
class ThxPSPDFObjectList {
public:
  bool Add(ThxPSPDFCustomObject* AObject);
  int Count() const { return int(FItems.size()); }
  ThxPSPDFCustomObject* Items(int AIndex) const { return FItems[size_t(AIndex)]; }
  void SaveTo(ThxPSPDFWriter& AWriter);

private:
  std::vector<ThxPSPDFCustomObject*> FItems;
  std::unordered_set<ThxPSPDFCustomObject*> FSet;
};

class ThxPSPDFLength final : public ThxPSPDFCustomObject {
public:
  int Length = 0;
  void SaveTo(ThxPSPDFWriter& AWriter) override;
};

// A stream object with fixed dictionary lines (font files, CMaps, patterns, images).
class ThxPSPDFStreamObject : public ThxPSPDFObject {
public:
  QStringList HeaderLines;
  QByteArray Data;
  ThxPSPDFStreamType StreamType = pstText;
  ThxPSPDFStreamType GetStreamType() const override { return StreamType; }
  void WriteHeader(ThxPSPDFWriter& AWriter) override;
  void WriteContent(ThxPSPDFWriter& AWriter) override;
};

class ThxPSPDFDocumentInfo final : public ThxPSPDFCustomObject {
public:
  QString Author, Creator, Keywords, Producer, Subject, Title;
  QDateTime Created;
  void WriteHeader(ThxPSPDFWriter& AWriter) override;
};

// An image XObject: RGB pixels, deduplicated by pixels, with the picture's transparency as a soft
// mask of its own (a gray image of the alpha values) when any pixel is not opaque; or the bytes of a
// baseline or progressive JPEG file of one (gray) or three (YCbCr) components, as they are.
class ThxPSPDFImage final : public ThxPSPDFObject {
public:
  // AJPEGQuality of 0 to 100 writes the colours as a JPEG file of that quality; -1 as raw samples.
  explicit ThxPSPDFImage(const QImage& AImage, int AJPEGQuality = -1);
  // AJPEG when it is a JPEG file that PDF readers decode as it is (its own size); else AImage's pixels.
  ThxPSPDFImage(const QImage& AImage, const QByteArray& AJPEG, int AJPEGQuality = -1);
  ~ThxPSPDFImage() override;
  QString GetType() const override { return QStringLiteral("/XObject"); }
  QString GetSubType() const override { return QStringLiteral("/Image"); }
  ThxPSPDFStreamType GetStreamType() const override { return JPEG.isEmpty() ? pstImage : pstJPEG; }
  void WriteHeader(ThxPSPDFWriter& AWriter) override;
  void WriteContent(ThxPSPDFWriter& AWriter) override;
  void PopulateExportList(ThxPSPDFObjectList& AList) override;
  int Width = 0, Height = 0;
  QByteArray Pixels;  // RGB, row by row from the top (empty when JPEG holds the colours)
  QByteArray JPEG;
  int JPEGComponents = 0;
  // The alpha values, row by row from the top, when the picture has transparent parts.
  ThxPSPDFStreamObject* SoftMask() const { return FSoftMask.get(); }

private:
  std::unique_ptr<ThxPSPDFStreamObject> FSoftMask;
  void SetPixels(const QImage& AImage, int AJPEGQuality);
};

// The size and component count of a JPEG file from its frame header; false when the bytes are no
// JPEG file or its frame header is damaged.
bool hxPDFReadJPEGFrame(const QByteArray& AData, int& AWidth, int& AHeight, int& AComponents);

class ThxPSPDFPatternList;
class ThxPSPDFResources;

// A coloured tiling pattern: one tile of PatternWidth x PatternHeight units painted by its
// ContentData and repeated over what it fills. Pattern space is the page's default space (points,
// y upwards) scaled by ScaleFactor from Origin; origins a whole number of tiles apart tile alike.
class ThxPSPDFCustomPattern : public ThxPSPDFObject {
public:
  ThxPSPDFCustomPattern(ThxPSPDFPatternList& AOwner, double APatternWidth, double APatternHeight);
  QString GetType() const override { return QStringLiteral("/Pattern"); }
  ThxPSPDFStreamType GetStreamType() const override { return ContentData().isEmpty() ? pstNone : pstText; }
  void WriteHeader(ThxPSPDFWriter& AWriter) override;
  void WriteContent(ThxPSPDFWriter& AWriter) override;

  // "/Pattern" + the position in the owner's list (fixed once listed).
  QString Name() const { return QStringLiteral("/Pattern%1").arg(FPatternIndex); }
  int PatternIndex() const { return FPatternIndex; }
  double PatternWidth() const { return FPatternWidth; }
  double PatternHeight() const { return FPatternHeight; }
  QPointF Origin() const { return FOrigin; }
  void SetOrigin(QPointF AValue) { FOrigin = AValue; }
  double ScaleFactor() const { return FScaleFactor; }
  void SetScaleFactor(double AValue) { FScaleFactor = AValue; }
  // The tile's operators (made once).
  const QByteArray& ContentData() const;
  // Whether the two patterns paint alike: the same content, scale and tile grid.
  virtual bool Compare(const ThxPSPDFCustomPattern& APattern) const;

protected:
  virtual QByteArray GetContentData() const { return QByteArray(); }
  // The entries of the pattern's own resource dictionary.
  virtual void WriteResources(ThxPSPDFWriter& AWriter) {}
  // The same scale and the same tile grid on the page.
  bool SamePlacement(const ThxPSPDFCustomPattern& APattern) const;
  ThxPSPDFPatternList& FOwner;

private:
  friend class ThxPSPDFPatternList;
  // The origin moved by whole tiles next to (0, 0).
  QPointF TileOrigin() const;
  QPointF FOrigin;
  double FPatternWidth, FPatternHeight;
  double FScaleFactor = 1.0;
  int FPatternIndex = -1;
  mutable QByteArray FContentData;
  mutable bool FContentDataMade = false;
};

// A hatch of lines 0.5 points wide in a tile of 6 x 6 points.
class ThxPSPDFBrushPattern final : public ThxPSPDFCustomPattern {
public:
  ThxPSPDFBrushPattern(ThxPSPDFPatternList& AOwner, ThxPSBrushStyle AStyle, TColor AColor);
  ThxPSBrushStyle Style() const { return FStyle; }
  TColor Color() const { return FColor; }
  bool Compare(const ThxPSPDFCustomPattern& APattern) const override;

protected:
  QByteArray GetContentData() const override;

private:
  TColor FColor;
  ThxPSBrushStyle FStyle;
};

// A tile that shows one image of the resources, stretched over the tile.
class ThxPSPDFImagePattern final : public ThxPSPDFCustomPattern {
public:
  ThxPSPDFImagePattern(ThxPSPDFPatternList& AOwner, double APatternWidth, double APatternHeight, int AImageIndex);
  int ImageIndex() const { return FImageIndex; }
  ThxPSPDFImage* Image() const;
  bool Compare(const ThxPSPDFCustomPattern& APattern) const override;

protected:
  QByteArray GetContentData() const override;
  void WriteResources(ThxPSPDFWriter& AWriter) override;

private:
  int FImageIndex;
};

// The patterns of a document, each listed once: adding one equal to a listed pattern gives the
// listed one.
class ThxPSPDFPatternList {
public:
  explicit ThxPSPDFPatternList(ThxPSPDFResources& AResources) : FResources(AResources) {}
  ThxPSPDFResources& Resources() { return FResources; }
  int Count() const { return int(FItems.size()); }
  ThxPSPDFCustomPattern* Items(int AIndex) const { return FItems[size_t(AIndex)].get(); }
  // The index of the first listed pattern equal to APattern; -1 when none is.
  virtual int FindPattern(const ThxPSPDFCustomPattern& APattern) const;
  virtual ~ThxPSPDFPatternList() = default;
  ThxPSPDFCustomPattern* AddPattern(std::unique_ptr<ThxPSPDFCustomPattern> APattern);
  ThxPSPDFCustomPattern* AddPattern(ThxPSBrushStyle AStyle, TColor AColor, double AScaleFactor = 1.0,
                                    QPointF AOrigin = QPointF());
  ThxPSPDFCustomPattern* AddPattern(int AImageIndex, double APatternWidth, double APatternHeight, double AScaleFactor = 1.0,
                                    QPointF AOrigin = QPointF());
  void Clear() { FItems.clear(); }

private:
  ThxPSPDFResources& FResources;
  std::vector<std::unique_ptr<ThxPSPDFCustomPattern>> FItems;
};

class ThxPSPDFResources final : public ThxPSPDFObject {
public:
  explicit ThxPSPDFResources(ThxPSPDFFile& AFile);
  ~ThxPSPDFResources() override;
  ThxPSPDFFontList& FontList() { return *FFontList; }
  ThxPSPDFPatternList& PatternList() { return *FPatterns; }
  // The index of an image of equal pixels (or equal JPEG bytes), added when new ("/Im<index>"). AJPEG:
  // the JPEG file the image was decoded from, written as it is when the file uses JPEG compression.
  // ALossless keeps the pixels exact even then (pattern tiles of two colours).
  int AddImage(const QImage& AImage, const QByteArray& AJPEG = QByteArray(), bool ALossless = false);
  int ImageCount() const { return int(FImages.size()); }
  ThxPSPDFImage* Image(int AIndex) const { return FImages[size_t(AIndex)].get(); }
  void WriteHeader(ThxPSPDFWriter& AWriter) override;
  void PopulateExportList(ThxPSPDFObjectList& AList) override;
  void Clear();

private:
  ThxPSPDFFile& FFile;
  std::unique_ptr<ThxPSPDFFontList> FFontList;
  std::vector<std::unique_ptr<ThxPSPDFImage>> FImages;
  QHash<QByteArray, int> FImageIndexes;
  std::unique_ptr<ThxPSPDFPatternList> FPatterns;
};

class ThxPSPDFPageList;

class ThxPSPDFPage final : public ThxPSPDFObject {
public:
  explicit ThxPSPDFPage(ThxPSPDFPageList& AParent);
  ~ThxPSPDFPage() override;
  QString GetType() const override { return QStringLiteral("/Page"); }
  int PageWidth = 612, PageHeight = 792;  // points
  ThxPSPDFPageContent& Content() { return *FContent; }
  ThxPSPDFPageList& Parent() { return FParent; }
  // The page's annotations, listed after its content (not owned).
  std::vector<ThxPSPDFCustomObject*> Annotations;
  void WriteHeader(ThxPSPDFWriter& AWriter) override;
  void PopulateExportList(ThxPSPDFObjectList& AList) override;

private:
  ThxPSPDFPageList& FParent;
  std::unique_ptr<ThxPSPDFPageContent> FContent;
};

class ThxPSPDFCatalog;

class ThxPSPDFPageList final : public ThxPSPDFObject {
public:
  explicit ThxPSPDFPageList(ThxPSPDFCatalog& ACatalog) : FCatalog(ACatalog) {}
  QString GetType() const override { return QStringLiteral("/Pages"); }
  ThxPSPDFPage* AddPage();
  int PageCount() const { return int(FPages.size()); }
  ThxPSPDFPage* Page(int AIndex) const { return FPages[size_t(AIndex)].get(); }
  ThxPSPDFCatalog& Catalog() { return FCatalog; }
  void Clear() { FPages.clear(); }
  void WriteHeader(ThxPSPDFWriter& AWriter) override;
  void PopulateExportList(ThxPSPDFObjectList& AList) override;

private:
  ThxPSPDFCatalog& FCatalog;
  std::vector<std::unique_ptr<ThxPSPDFPage>> FPages;
};

class ThxPSPDFCatalog final : public ThxPSPDFObject {
public:
  explicit ThxPSPDFCatalog(ThxPSPDFFile& AFile);
  ~ThxPSPDFCatalog() override;
  QString GetType() const override { return QStringLiteral("/Catalog"); }
  // The form with one signature field whose invisible widget sits on the first page (replacing one
  // made before); EhxPSPDFException without a page or when the signature cannot be made.
  ThxPSPDFSignature& CreateSignature(const ThxPSPDFSignatureOptions& AOptions);
  ThxPSPDFAcroForm* AcroForm() const { return FAcroForm.get(); }
  ThxPSPDFPageList& PageList() { return *FPageList; }
  ThxPSPDFResources& Resources() { return *FResources; }
  ThxPSPDFFile& Parent() { return FParent; }
  void Clear();
  void WriteHeader(ThxPSPDFWriter& AWriter) override;
  void PopulateExportList(ThxPSPDFObjectList& AList) override;

private:
  ThxPSPDFFile& FParent;
  std::unique_ptr<ThxPSPDFPageList> FPageList;
  std::unique_ptr<ThxPSPDFResources> FResources;
  std::unique_ptr<ThxPSPDFAcroForm> FAcroForm;
  void DropSignature();
};

class ThxPSPDFFile {
public:
  ThxPSPDFFile();
  ~ThxPSPDFFile();

  ThxPSPDFCatalog& Catalog() { return *FCatalog; }
  ThxPSPDFDocumentInfo& DocumentInfo() { return *FDocumentInfo; }
  ThxPSPDFFontList& FontList();
  bool CompressStreams = false;
  // Pictures are written as JPEG files (/DCTDecode): those that come from JPEG files as they are,
  // the others encoded at JPEGQuality (their transparency in a deflated soft mask); off: raw pixels.
  bool UseJPEGCompression = true;
  // The quality of the JPEG files that pictures' pixels are written as (0 to 100).
  int JPEGQuality() const { return FJPEGQuality; }
  void SetJPEGQuality(int AValue) { FJPEGQuality = std::clamp(AValue, 0, 100); }
  bool EmbedFonts = true;
  bool UseCIDFonts = true;
  // Encrypts the file when the options are enabled (a copy is kept until the file is destroyed,
  // its passwords wiped then).
  void SetSecurityOptions(const ThxPSPDFSecurityOptions& AOptions);
  // Signs the file when the options are enabled (a copy is kept).
  void SetSignatureOptions(const ThxPSPDFSignatureOptions& AOptions);

  ThxPSPDFPage* AddPage() { return FCatalog->PageList().AddPage(); }
  ThxPSPDFCustomFont* AddFont(const ThxCanvasFont& AFont);
  void Reset() { FCatalog->Clear(); }
  // The document written page by page: BeginSave writes the header and numbers the document's own
  // objects; WritePage writes a finished page (its content, the first page's signature widget) and,
  // with AFreeContent, lets its content's bytes go, so that memory holds only the pages not yet
  // written; EndSave writes the rest (document information, catalog, resources with the fonts,
  // images and patterns every page used, the page tree, the form, the encryption dictionary), the
  // cross-reference table and the trailer, then signs the file. AStream stays the file's stream
  // until EndSave. SaveToStream does all three for every page added.
  void BeginSave(hxStream& AStream);
  void WritePage(ThxPSPDFPage& APage, bool AFreeContent = false);
  void EndSave();
  void SaveToStream(hxStream& AStream);
  QByteArray SaveToBytes();

private:
  // The state of one save.
  struct TSave;
  std::unique_ptr<TSave> FSave;
  int FJPEGQuality = 90;
  std::unique_ptr<ThxPSPDFCatalog> FCatalog;
  std::unique_ptr<ThxPSPDFDocumentInfo> FDocumentInfo;
  std::unique_ptr<ThxPSPDFSecurityOptions> FSecurityOptions;
  std::unique_ptr<ThxPSPDFSignatureOptions> FSignatureOptions;
};

class ThxPSPDFWriter {
public:
  // Writes the file header.
  ThxPSPDFWriter(hxStream& AStream, bool ACompressStreams);

  // Text in code page 1252 ("?" for what it lacks), CR LF after it when asked.
  void WriteString(const QString& S, bool AWriteCrLf = true);
  void WriteBytes(const QByteArray& ABytes);
  // A stream's whole content, deflated ahead by hxPDFDeflate from APlainSize bytes: kept as it is
  // in a compressed stream, inflated again in a plain one.
  void WriteDeflatedBytes(const QByteArray& ADeflated, qsizetype APlainSize);
  void BeginParamsSet() { WriteString(QStringLiteral("<<")); }
  void EndParamsSet() { WriteString(QStringLiteral(">>")); }
  static QString MakeLinkToObject(const ThxPSPDFCustomObject* AObject);
  // A PDF string: "()" when empty; hexadecimal UTF-16BE with the byte order mark, or a literal with
  // "\", "(", ")", CR and LF escaped.
  static QString EncodeString(const QString& S, bool AHexArray);
  // EncodeString for a string of the object being written: encrypted under its key, as a
  // hexadecimal string, when the file is encrypted.
  QString EncodeObjectString(const QString& S, bool AHexArray) const;

  // Streams and strings are encrypted, and the trailer names the dictionary and the identifier,
  // while a helper is set and enabled (not owned).
  void SetEncryptHelper(ThxPSPDFEncryptCustomHelper* AHelper) { FEncryptHelper = AHelper; }

  void BeginObject(ThxPSPDFCustomObject* AObject);
  void EndObject();
  void BeginStream(ThxPSPDFStreamType AType);
  void EndStream();
  void WriteStreamFilter(ThxPSPDFStreamType AType);
  // The cross-reference table, the trailer, "startxref" and "%%EOF"; called once, explicitly.
  void WriteFileEnd();

  bool CompressStreams() const { return FCompressStreams; }
  // The output position (outside streams).
  qint64 Position() const { return FStream.Position(); }

private:
  void Out(const QByteArray& ABytes);

  hxStream& FStream;
  bool FCompressStreams;
  ThxPSPDFCustomObject* FCurrentObject = nullptr;
  std::vector<qint64> FObjectsOffsets;  // by object number - 1 (objects are written in any order)
  bool FInStream = false;
  bool FDeflate = false;
  bool FStreamDeflated = false;  // the buffer holds deflated bytes already
  QByteArray FStreamBuffer;
  ThxPSPDFCustomObject* FCatalog = nullptr;
  ThxPSPDFCustomObject* FDocumentInfo = nullptr;
  ThxPSPDFEncryptCustomHelper* FEncryptHelper = nullptr;
};

// "0.0000": four decimals, "." as separator.
QString hxPDFNumber(double AValue);
// A stream's bytes deflated as every compressed stream is (zlib, level 6), and back.
// Both throw std::bad_alloc when zlib runs out of memory, EhxPSPDFException on other failures.
QByteArray hxPDFDeflate(const QByteArray& ABytes);
QByteArray hxPDFInflate(const QByteArray& ADeflated, qsizetype APlainSize);
// The allocation function zlib's streams use there (nullptr, the default: zlib's own). Tests put
// one in place that fails, to see how an export ends when memory runs out while it compresses.
using ThxPDFZlibAllocProc = void* (*)(void* AOpaque, unsigned AItems, unsigned ASize);
ThxPDFZlibAllocProc& hxPDFZlibAllocProc();
// The same text appended to bytes (page contents write millions of numbers).
void hxPDFAppendNumber(QByteArray& ATo, double AValue);
// The same text written into ABuffer, which holds hxPDFNumberBufferSize bytes; returns its length.
inline constexpr int hxPDFNumberBufferSize = 40;
int hxPDFFormatNumber(double AValue, char* ABuffer);
