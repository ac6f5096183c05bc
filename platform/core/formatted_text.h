// Rich text as a text with spans of character properties (font name, size, colour, bold, italic,
// underline, strike-out, super- and subscript), and its exchange as RTF: a reader for the subset
// that rich-edit controls and spreadsheet programs write (font and colour tables, the character
// formatting words, escapes, Unicode characters, paragraphs) and a writer of the same subset.
#pragma once

#include "platform/core/canvas.h"
#include "platform/core/colors.h"
#include "platform/core/hx_exception.h"

#include <QString>

#include <vector>

enum ThxFormattedTextScript { ftsNone, ftsSuperscript, ftsSubscript };

struct ThxFormattedTextCharProps {
  QString FontName = QStringLiteral("Calibri");
  int Size = 11;  // points
  TColor Color = clDefault;
  TFontStyles Style;
  ThxFormattedTextScript Script = ftsNone;

  bool operator==(const ThxFormattedTextCharProps&) const = default;
};

struct ThxFormattedTextSpan {
  int Start = 0;  // 0-based position in the text
  int Length = 0;
  ThxFormattedTextCharProps Props;
};

class ThxFormattedText {
public:
  const QString& Text() const { return FText; }
  const std::vector<ThxFormattedTextSpan>& Spans() const { return FSpans; }
  // Appends text in the given properties (joined to the last span when they are the same).
  void Append(const QString& AText, const ThxFormattedTextCharProps& AProps);
  void Clear() { FText.clear(); FSpans.clear(); }
  // Adds ACorrection points to every span's size (at least 1 point).
  void AdjustFontSize(int ACorrection);
  // Any span whose properties differ from ADefault, or more than one span.
  bool HasFormatting(const ThxFormattedTextCharProps& ADefault) const;

private:
  QString FText;
  std::vector<ThxFormattedTextSpan> FSpans;
};

// A text that is no RTF (not "{\rtf" at the start), is nested too deeply or too long.
class EhxRtfError : public EhxException {
public:
  using EhxException::EhxException;
};

class ThxFormattedTextConverterRTF {
public:
  // Limits of what the reader takes.
  static constexpr int MaxDepth = 256;
  static constexpr int MaxLength = 16 * 1024 * 1024;

  // The RTF text in ADefault's properties where it sets none; raises EhxRtfError when ARtf is no RTF.
  static ThxFormattedText Import(const QString& ARtf, const ThxFormattedTextCharProps& ADefault);
  // RTF of the text. With ARichEditCompatibility the text ends with a paragraph mark as rich-edit
  // controls write it.
  static QString Export(const ThxFormattedText& AText, bool ARichEditCompatibility = false);
};
