// The pools of a workbook's formatting handles: fonts, brushes, border sets, number formats and
// pictures, and the cell style pool that owns the first four and the default style. Every pool
// interns its handles (equal handles are stored once and shared by reference count) and holds one
// reference to its default handle until it is destroyed.
#pragma once

#include "platform/core/format_controller.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class hxStream;
class ThxSpreadSheetCellStyles;
class ThxSpreadSheetPredefinedFormats;

// The base of the pools: the style pool they belong to (nil for stand-alone pools).
class ThxSpreadSheetCustomStylesPool : public hxInternPool {
public:
  explicit ThxSpreadSheetCustomStylesPool(ThxSpreadSheetCellStyles* AStyles = nullptr) : FStyles(AStyles) {}
  ThxSpreadSheetCellStyles* Styles() const { return FStyles; }

private:
  ThxSpreadSheetCellStyles* FStyles;
};

class ThxSpreadSheetFonts : public ThxSpreadSheetCustomStylesPool {
public:
  // DefaultFont: Calibri 11, charset 1, colour clDefault, default pitch, no style, no script.
  explicit ThxSpreadSheetFonts(ThxSpreadSheetCellStyles* AStyles = nullptr);
  ~ThxSpreadSheetFonts() override;

  ThxSpreadSheetFontHandle* DefaultFont() const { return FDefaultFont.Get(); }
  // An unpooled font with the looks a new pool's DefaultFont has.
  static std::unique_ptr<ThxSpreadSheetFontHandle> CreateInitialDefaultFont();

  // A new unpooled copy of DefaultFont (charset 1).
  std::unique_ptr<ThxSpreadSheetFontHandle> CreateFont() const;
  Ref<ThxSpreadSheetFontHandle> AddFont(std::unique_ptr<ThxSpreadSheetFontHandle> AFont) { return Add(std::move(AFont)); }
  Ref<ThxSpreadSheetFontHandle> AddFont(const Ref<ThxSpreadSheetFontHandle>& AFont) { return Add(AFont); }
  // Interns a copy of a handle of another pool; nil gives nil.
  Ref<ThxSpreadSheetFontHandle> AddClone(const ThxSpreadSheetFontHandle* AFont);
  Ref<ThxSpreadSheetFontHandle> CreateFromStream(hxStreamReader& AReader);

private:
  Ref<ThxSpreadSheetFontHandle> FDefaultFont;
};

class ThxSpreadSheetBrushes : public ThxSpreadSheetCustomStylesPool {
public:
  explicit ThxSpreadSheetBrushes(ThxSpreadSheetCellStyles* AStyles = nullptr);
  ~ThxSpreadSheetBrushes() override;

  ThxSpreadSheetBrushHandle* DefaultBrush() const { return FDefaultBrush.Get(); }

  std::unique_ptr<ThxSpreadSheetBrushHandle> CreateBrush() const { return FDefaultBrush->Clone(); }
  Ref<ThxSpreadSheetBrushHandle> AddBrush(std::unique_ptr<ThxSpreadSheetBrushHandle> ABrush) { return Add(std::move(ABrush)); }
  Ref<ThxSpreadSheetBrushHandle> AddBrush(const Ref<ThxSpreadSheetBrushHandle>& ABrush) { return Add(ABrush); }
  Ref<ThxSpreadSheetBrushHandle> AddClone(const ThxSpreadSheetBrushHandle* ABrush);
  Ref<ThxSpreadSheetBrushHandle> CreateFromStream(hxStreamReader& AReader);

private:
  Ref<ThxSpreadSheetBrushHandle> FDefaultBrush;
};

class ThxSpreadSheetBorders : public ThxSpreadSheetCustomStylesPool {
public:
  explicit ThxSpreadSheetBorders(ThxSpreadSheetCellStyles* AStyles = nullptr);
  ~ThxSpreadSheetBorders() override;

  ThxSpreadSheetBordersHandle* DefaultBorders() const { return FDefaultBorders.Get(); }

  std::unique_ptr<ThxSpreadSheetBordersHandle> CreateBorders() const { return FDefaultBorders->Clone(); }
  Ref<ThxSpreadSheetBordersHandle> AddBorders(std::unique_ptr<ThxSpreadSheetBordersHandle> ABorders) { return Add(std::move(ABorders)); }
  Ref<ThxSpreadSheetBordersHandle> AddBorders(const Ref<ThxSpreadSheetBordersHandle>& ABorders) { return Add(ABorders); }
  Ref<ThxSpreadSheetBordersHandle> AddClone(const ThxSpreadSheetBordersHandle* ABorders);
  Ref<ThxSpreadSheetBordersHandle> CreateFromStream(hxStreamReader& AReader);

private:
  Ref<ThxSpreadSheetBordersHandle> FDefaultBorders;
};

class ThxSpreadSheetFormats : public ThxSpreadSheetCustomStylesPool {
public:
  // Creates the built-in formats (CreatePredefinedFormats); DefaultFormat is the first of them.
  explicit ThxSpreadSheetFormats(ThxSpreadSheetCellStyles* AStyles = nullptr);
  ~ThxSpreadSheetFormats() override;

  ThxSpreadSheetFormatHandle* DefaultFormat() const { return FDefaultFormat.Get(); }
  ThxSpreadSheetPredefinedFormats& PredefinedFormats() const { return *FPredefinedFormats; }

  // A new unpooled copy of DefaultFormat.
  std::unique_ptr<ThxSpreadSheetFormatHandle> CreateFormat() const { return FDefaultFormat->Clone(); }
  Ref<ThxSpreadSheetFormatHandle> AddFormat(const QString& AFormatCode, int AFormatCodeID = -1);
  Ref<ThxSpreadSheetFormatHandle> AddClone(const ThxSpreadSheetFormatHandle* AFormat);
  Ref<ThxSpreadSheetFormatHandle> CreateFromStream(hxStreamReader& AReader);

  // True for a code that is no built-in format (ID < 0), a localized built-in format, or a handle
  // that is not one of the built-in handles.
  bool IsCustom(const ThxSpreadSheetFormatHandle* AFormat) const;

  // Gives a handle of this pool another code: it is taken out of the hash, changed and interned
  // again, keeping its identity (an equal handle already there makes way for it).
  void ChangeFormatCode(ThxSpreadSheetFormatHandle* AFormat, const QString& AFormatCode);

protected:
  // The factory of the built-in formats list. Called by the constructor, so only this class's
  // version takes part there; a descendant that wants its own list replaces it in its constructor
  // with ReplacePredefinedFormats.
  virtual std::unique_ptr<ThxSpreadSheetPredefinedFormats> CreatePredefinedFormats();
  void ReplacePredefinedFormats(std::unique_ptr<ThxSpreadSheetPredefinedFormats> AFormats);

private:
  std::unique_ptr<ThxSpreadSheetPredefinedFormats> FPredefinedFormats;
  Ref<ThxSpreadSheetFormatHandle> FDefaultFormat;
};

class ThxSpreadSheetSharedImages : public ThxSpreadSheetCustomStylesPool {
public:
  using ThxSpreadSheetCustomStylesPool::ThxSpreadSheetCustomStylesPool;
  ~ThxSpreadSheetSharedImages() override { Clear(); }

  // The rest of the stream as a picture; data that does not read as a picture gives an empty image.
  Ref<ThxSpreadSheetSharedImageHandle> Add(hxStream& AStream);
  // The file opened for reading; a file that cannot be read gives an empty image.
  Ref<ThxSpreadSheetSharedImageHandle> Add(const QString& AFileName);
  Ref<ThxSpreadSheetSharedImageHandle> Add(const QImage& AImage);
  // Encoded bytes of a picture file with their type (the extension in lower case): decoded once,
  // kept as they are; bytes that do not decode give an empty image that still holds them.
  Ref<ThxSpreadSheetSharedImageHandle> Add(const QByteArray& AData, const QString& AImageType);
};

// The workbook's style pool: the four attribute pools and the interned cell styles with the
// default style. While it lives it listens to the format controller: a change of the regional
// settings refreshes the built-in formats and then calls OnChange.
class ThxSpreadSheetCellStyles : public hxInternPool, private IkxFormatControllerListener {
public:
  ThxSpreadSheetCellStyles();
  ~ThxSpreadSheetCellStyles() override;

  ThxSpreadSheetFonts& Fonts() const { return *FFonts; }
  ThxSpreadSheetBrushes& Brushes() const { return *FBrushes; }
  ThxSpreadSheetFormats& Formats() const { return *FFormats; }
  ThxSpreadSheetBorders& Borders() const { return *FBorders; }
  // The default style: owned by the pool outside its hash (it never changes its identity).
  ThxSpreadSheetCellStyleHandle* DefaultStyle() const { return FDefaultStyle.Get(); }

  std::function<void(ThxSpreadSheetCellStyles*)> OnChange;
  // The workbook's colour palette; empty unless a file format fills it.
  QList<TColor>& Palette() { return FPalette; }
  const QList<TColor>& Palette() const { return FPalette; }

  // A new unpooled style over the four handles (nil takes the pools' defaults).
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> CreateStyle(ThxSpreadSheetFontHandle* AFont = nullptr,
                                                             ThxSpreadSheetFormatHandle* AFormat = nullptr,
                                                             ThxSpreadSheetBordersHandle* ABorders = nullptr,
                                                             ThxSpreadSheetBrushHandle* ABrush = nullptr) const;
  // DefaultStyle when AStyle equals it (AStyle is then freed), else the interned style.
  Ref<ThxSpreadSheetCellStyleHandle> AddStyle(std::unique_ptr<ThxSpreadSheetCellStyleHandle> AStyle);
  // The pooled style (or DefaultStyle) equal to ACandidate, which may live anywhere, the stack
  // included; nil when there is none. Builds nothing on the heap.
  ThxSpreadSheetCellStyleHandle* FindStyle(const ThxSpreadSheetCellStyleHandle& ACandidate) const;
  // Interns a copy of a style of another workbook, its four handles copied into this workbook's pools.
  Ref<ThxSpreadSheetCellStyleHandle> AddClone(const ThxSpreadSheetCellStyleHandle* AStyle);
  // Reads a font, a brush, a borders set and a format (each interned), then the style's own fields.
  Ref<ThxSpreadSheetCellStyleHandle> CreateStyleFromStream(hxStreamReader& AReader);

  // Copies ASource's attributes and handles into the default style; its key is computed again.
  void AssignDefaultStyle(const ThxSpreadSheetCellStyleHandle& ASource);
  // A file's first font becomes the workbook's default font: the pooled default takes AFont's looks
  // (re-keyed in the pool) and AFont leaves the pool. Answers the handle that stands for AFont from
  // now on: the default font, or AFont itself when there is no default font or AFont is it.
  ThxSpreadSheetFontHandle* AdoptDefaultFont(ThxSpreadSheetFontHandle* AFont);
  // The default font takes ALooks (re-keyed in the pool); a pooled font equal to them leaves the
  // pool, as with AdoptDefaultFont.
  void SetDefaultFontLooks(const ThxSpreadSheetFontHandle& ALooks);

  // What a change of the regional settings does: refreshes the built-in formats, then OnChange.
  void FormatChanged() override;

protected:
  // Factories, called by the constructor (only this class's versions take part there).
  virtual std::unique_ptr<ThxSpreadSheetBorders> CreateBorders();
  virtual std::unique_ptr<ThxSpreadSheetBrushes> CreateBrushes();
  virtual std::unique_ptr<ThxSpreadSheetCellStyleHandle> CreateDefaultStyle();
  virtual std::unique_ptr<ThxSpreadSheetFonts> CreateFonts();
  virtual std::unique_ptr<ThxSpreadSheetFormats> CreateFormats();

private:
  std::unique_ptr<ThxSpreadSheetFonts> FFonts;
  std::unique_ptr<ThxSpreadSheetBrushes> FBrushes;
  std::unique_ptr<ThxSpreadSheetFormats> FFormats;
  std::unique_ptr<ThxSpreadSheetBorders> FBorders;
  Ref<ThxSpreadSheetCellStyleHandle> FDefaultStyle;
  QList<TColor> FPalette;
};

// A list of style handles holding one reference on each: added on insertion, released on deletion;
// Extract hands the list's reference over to the caller.
class ThxSpreadSheetCellStyleHandleList {
public:
  int Count() const { return int(FItems.size()); }
  ThxSpreadSheetCellStyleHandle* Items(int AIndex) const { return FItems[std::size_t(AIndex)].Get(); }
  ThxSpreadSheetCellStyleHandle* FirstOrNil() const { return FItems.empty() ? nullptr : FItems.front().Get(); }
  int IndexOf(const ThxSpreadSheetCellStyleHandle* AItem) const;

  int Add(ThxSpreadSheetCellStyleHandle* AItem);
  void Insert(int AIndex, ThxSpreadSheetCellStyleHandle* AItem);
  void Delete(int AIndex);
  int Remove(const ThxSpreadSheetCellStyleHandle* AItem);
  Ref<ThxSpreadSheetCellStyleHandle> Extract(const ThxSpreadSheetCellStyleHandle* AItem);
  void Clear() { FItems.clear(); }

private:
  std::vector<Ref<ThxSpreadSheetCellStyleHandle>> FItems;
};
