#include "platform/core/xml_reader.h"

#include "platform/core/float_text.h"
#include "platform/core/streams.h"
#include "platform/core/xml_scanner.h"

#include <QStringDecoder>

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>

namespace {

constexpr int kMaxInternedNames = 4096;


QStringView XmlTrimmed(QStringView s)
{
  qsizetype b = 0, e = s.size();
  while (b < e && hxIsXmlSpace(s[b])) ++b;
  while (e > b && hxIsXmlSpace(s[e - 1])) --e;
  return s.mid(b, e - b);
}

// Decodes UTF-8 into ATarget, reusing its buffer when it has one of its own.
void AssignUtf8(QString& ATarget, const char* AText, qsizetype ALength)
{
  for (qsizetype i = 0; i < ALength; ++i)
    if (static_cast<unsigned char>(AText[i]) >= 0x80) {
      // A text or value that starts with U+FEFF keeps it: only the document's first bytes can
      // be a byte order mark, and QString::fromUtf8 would drop it from any text.
      thread_local QStringDecoder decoder(QStringConverter::Utf8,
                                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
      ATarget = decoder.decode(QByteArrayView(AText, ALength));
      return;
    }
  ATarget.resize(ALength);
  char16_t* target = reinterpret_cast<char16_t*>(ATarget.data());
  for (qsizetype i = 0; i < ALength; ++i) target[i] = char16_t(static_cast<unsigned char>(AText[i]));
}

int HexValue(QChar c)
{
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Reads digits into AValue; false when there are fewer than AMin or more than AMax digits.
bool Digits(QStringView s, qsizetype& pos, int minCount, int maxCount, int& value)
{
  value = 0;
  int n = 0;
  while (pos < s.size() && s[pos].unicode() >= '0' && s[pos].unicode() <= '9' && n < maxCount) {
    value = value * 10 + (s[pos].unicode() - '0');
    ++pos;
    ++n;
  }
  return n >= minCount && !(pos < s.size() && s[pos].unicode() >= '0' && s[pos].unicode() <= '9');
}

bool Expect(QStringView s, qsizetype& pos, char16_t c)
{
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// Waits under ALock until AQueue has an item or AStop is set (both changed under ALock, with
// AChanged told), then takes the item at AQueue's back; null for a stop.
template <class T>
T* TakeUnlessStopped(std::mutex& ALock, std::condition_variable& AChanged, std::vector<T*>& AQueue, const bool& AStop)
{
  std::unique_lock lock(ALock);
  AChanged.wait(lock, [&] { return AStop || !AQueue.empty(); });
  if (AStop) return nullptr;
  T* item = AQueue.back();
  AQueue.pop_back();
  return item;
}

// Reads a stream ahead on a thread of its own, in reads of a fixed size, and gives its bytes out
// in the same reads: the parser of a large document does not wait for inflating. Every read of
// AChunkSize bytes is one read of the source, so a failing read of the source fails the same read
// here (the reads before it succeed). Only reading is supported.
class TReadAheadStream : public hxStream {
public:
  TReadAheadStream(hxStream& ASource, qint64 AChunkSize)
    : FSource(ASource), FChunkSize(AChunkSize), FSize(ASource.Size()), FPosition(ASource.Position())
  {
    // Both lists have room for every slot, so that handing a slot over never allocates: memory
    // running out on the reading thread could not be told to anyone.
    FFree.reserve(std::size(FSlots));
    FFull.reserve(std::size(FSlots));
    for (Slot& slot : FSlots) {
      slot.Data.resize(std::size_t(AChunkSize));
      FFree.push_back(&slot);
    }
    FThread = std::thread([this] { Run(); });  // std::system_error when no thread is to be had
  }
  ~TReadAheadStream() override
  {
    {
      std::lock_guard lock(FLock);
      FStop = true;
      FChanged.notify_all();
    }
    FThread.join();
  }

  qint64 Read(void* ABuffer, qint64 ACount) override
  {
    qint64 done = 0;
    char* target = static_cast<char*>(ABuffer);
    while (done < ACount && !FEnded) {
      if (!FCurrent) {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [this] { return !FFull.empty(); });
        FCurrent = FFull.back();
        FFull.pop_back();
        FOffset = 0;
      }
      if (FCurrent->Error || FCurrent->Size <= 0) {
        if (done > 0) break;  // the failure belongs to the next read
        FEnded = true;
        if (FCurrent->Error) std::rethrow_exception(FCurrent->Error);
        break;
      }
      const qint64 n = std::min(ACount - done, FCurrent->Size - FOffset);
      std::memcpy(target + done, FCurrent->Data.data() + FOffset, std::size_t(n));
      done += n;
      FOffset += n;
      if (FOffset == FCurrent->Size) {
        std::lock_guard lock(FLock);
        FFree.push_back(std::exchange(FCurrent, nullptr));
        FChanged.notify_all();
      }
    }
    FPosition += done;
    return done;
  }
  qint64 Write(const void*, qint64) override { throw EhxStreamError(QStringLiteral("Stream write error")); }
  qint64 Seek(qint64 AOffset, hxSeekOrigin AOrigin) override
  {
    if (AOffset == 0 && AOrigin == hxsoCurrent) return FPosition;
    throw EhxStreamError(QStringLiteral("A stream read ahead cannot seek"));
  }
  qint64 Size() const override { return FSize; }
  void SetSize(qint64) override { throw EhxStreamError(QStringLiteral("Stream write error")); }
  qint64 Position() const override { return FPosition; }

private:
  struct Slot {
    std::vector<char> Data;
    qint64 Size = 0;
    std::exception_ptr Error;
  };

  void Run()
  {
    for (;;) {
      Slot* const slot = TakeUnlessStopped(FLock, FChanged, FFree, FStop);
      if (!slot) return;
      slot->Size = 0;
      slot->Error = nullptr;
      try {
        slot->Size = FSource.Read(slot->Data.data(), FChunkSize);
      } catch (...) {
        slot->Error = std::current_exception();
      }
      const bool last = slot->Error || slot->Size <= 0;
      {
        std::lock_guard lock(FLock);
        FFull.insert(FFull.begin(), slot);
        FChanged.notify_all();
      }
      if (last) return;
    }
  }

  hxStream& FSource;
  const qint64 FChunkSize;
  const qint64 FSize;
  qint64 FPosition;
  Slot FSlots[3];
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<Slot*> FFree;
  std::vector<Slot*> FFull;  // the first read last
  bool FStop = false;
  // The reader's side.
  Slot* FCurrent = nullptr;
  qint64 FOffset = 0;
  bool FEnded = false;
  std::thread FThread;  // last: it starts once everything above is made
};

// A handler that collects an element's text for a text procedure.
class ThxXMLTextNodeHandler : public ThxXMLNodeHandler {
public:
  ThxXMLTextNodeHandler(ThxXMLNodeHandler* AParent, ThxXMLNodeHandlers::TextProc AProc, bool ARaw)
    : ThxXMLNodeHandler(AParent), FProc(std::move(AProc)), FRaw(ARaw) {}
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader&) override { return nullptr; }
  void OnText(ThxXmlReader& AReader) override { FText += AReader.ActualValue(); }
  // Trimming comes before decoding, so an encoded white-space character at either end stays.
  void OnEnd() override { FProc(ThxXMLHelper::DecodeString(FRaw ? QStringView(FText) : XmlTrimmed(FText))); }

private:
  ThxXMLNodeHandlers::TextProc FProc;
  bool FRaw;
  QString FText;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// ThxXMLHelper

bool ThxXMLHelper::DecodeBoolean(QStringView AValue)
{
  return AValue == u"true" || AValue == u"1";
}

bool ThxXMLHelper::IsEscapeAt(QStringView AValue, qsizetype APos)
{
  if (APos < 0 || APos + 7 > AValue.size() || AValue[APos] != u'_' || AValue[APos + 1] != u'x' || AValue[APos + 6] != u'_')
    return false;
  for (int i = 2; i < 6; ++i)
    if (HexValue(AValue[APos + i]) < 0) return false;
  return true;
}

bool ThxXMLHelper::IsEncodedCharAt(QStringView AValue, qsizetype APos)
{
  const QChar c = AValue[APos];
  const char16_t u = c.unicode();
  if (u < 0x20) return u != 0x09 && u != 0x0A && u != 0x0D;
  if (u == 0xFFFE || u == 0xFFFF) return true;
  if (c.isHighSurrogate()) return !(APos + 1 < AValue.size() && AValue[APos + 1].isLowSurrogate());
  if (c.isLowSurrogate()) return !(APos > 0 && AValue[APos - 1].isHighSurrogate());
  return false;
}

bool ThxXMLHelper::IsUnderscoreEscapedAt(QStringView AValue, qsizetype APos)
{
  if (APos < 0 || APos + 7 > AValue.size() || AValue[APos] != u'_' || AValue[APos + 1] != u'x') return false;
  for (int i = 2; i < 6; ++i)
    if (HexValue(AValue[APos + i]) < 0) return false;
  return AValue[APos + 6] == u'_' || IsEncodedCharAt(AValue, APos + 6);
}

QString ThxXMLHelper::DecodeString(QStringView AValue)
{
  if (!AValue.contains(u'_')) return AValue.toString();
  QString result;
  result.reserve(AValue.size());
  for (qsizetype i = 0; i < AValue.size();) {
    if (IsEscapeAt(AValue, i)) {
      int code = 0;
      for (int k = 2; k < 6; ++k) code = code * 16 + HexValue(AValue[i + k]);
      result.append(QChar(char16_t(code)));
      i += 7;
    } else {
      result.append(AValue[i++]);
    }
  }
  return result;
}

QString ThxXMLHelper::EncodeString(QStringView AValue)
{
  QString result;
  result.reserve(AValue.size());
  for (qsizetype i = 0; i < AValue.size(); ++i) {
    const QChar c = AValue[i];
    const char16_t u = c.unicode();
    if (IsEncodedCharAt(AValue, i)) {
      result.append(u"_x").append(QString::number(uint(u), 16).toUpper().rightJustified(4, u'0')).append(u'_');
    } else if (u == u'_' && IsUnderscoreEscapedAt(AValue, i)) {
      result.append(u"_x005F_");
    } else {
      result.append(c);
    }
  }
  return result;
}

namespace {
// "hh:mm[:ss[.fff]]" at APos of AText as a fraction of a day.
bool ReadTimeOfDay(QStringView s, qsizetype& pos, TDateTime& time)
{
  int hour = 0, minute = 0, second = 0;
  double fraction = 0;
  if (!Digits(s, pos, 2, 2, hour) || !Expect(s, pos, u':') || !Digits(s, pos, 2, 2, minute)) return false;
  if (Expect(s, pos, u':')) {
    if (!Digits(s, pos, 2, 2, second)) return false;
    if (Expect(s, pos, u'.')) {
      // The digits are read as one integer and divided once, so "30.5" is exactly 30.5 seconds.
      qint64 digits = 0;
      double scale = 1;
      const qsizetype start = pos;
      while (pos < s.size() && s[pos].unicode() >= '0' && s[pos].unicode() <= '9') {
        if (pos - start < 15) {
          digits = digits * 10 + (s[pos].unicode() - '0');
          scale *= 10;
        }
        ++pos;
      }
      if (pos == start) return false;
      fraction = double(digits) / scale;
    }
  }
  if (!TryEncodeTime(hour, minute, second, 0, time)) return false;
  // One division of the whole seconds keeps the time of day as near to the text as a double can.
  time = (double((hour * 60 + minute) * 60 + second) + fraction) / 86400.0;
  return true;
}
}  // namespace

bool ThxXMLHelper::TryDecodeTime(QStringView AValue, TDateTime& AResult)
{
  const QStringView s = XmlTrimmed(AValue);
  qsizetype pos = 0;
  TDateTime time = 0;
  if (!ReadTimeOfDay(s, pos, time) || pos != s.size()) return false;
  AResult = time;
  return true;
}

bool ThxXMLHelper::TryDecodeDateTime(QStringView AValue, TDateTime& AResult)
{
  const QStringView s = XmlTrimmed(AValue);
  qsizetype pos = 0;
  int year, month, day;
  if (!Digits(s, pos, 4, 4, year) || !Expect(s, pos, u'-') || !Digits(s, pos, 2, 2, month) || !Expect(s, pos, u'-') ||
      !Digits(s, pos, 2, 2, day))
    return false;
  TDateTime date;
  if (!TryEncodeDate(year, month, day, date)) return false;
  TDateTime time = 0;
  if (Expect(s, pos, u'T') && !ReadTimeOfDay(s, pos, time)) return false;
  double offsetMinutes = 0;
  if (Expect(s, pos, u'Z')) {
  } else if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) {
    const int sign = s[pos] == u'-' ? -1 : 1;
    ++pos;
    int oh, om;
    if (!Digits(s, pos, 2, 2, oh) || !Expect(s, pos, u':') || !Digits(s, pos, 2, 2, om) || oh > 14 || om > 59) return false;
    offsetMinutes = sign * (oh * 60 + om);
  }
  if (pos != s.size()) return false;
  // A zone's local time is UTC plus the offset.
  AResult = ComposeDateTime(date, time) - offsetMinutes / 1440.0;
  return true;
}

TDateTime ThxXMLHelper::DecodeDateTime(QStringView AValue)
{
  TDateTime result;
  if (!TryDecodeDateTime(AValue, result))
    throw EhxConvertError(QStringLiteral("'%1' is not a valid date and time").arg(AValue));
  return result;
}

bool ThxXMLHelper::TryStrToInt(QStringView AValue, int& AResult)
{
  const QStringView s = XmlTrimmed(AValue);
  qsizetype pos = 0;
  bool negative = false;
  if (pos < s.size() && (s[pos] == u'-' || s[pos] == u'+')) negative = s[pos++] == u'-';
  if (pos == s.size()) return false;
  qint64 value = 0;
  for (; pos < s.size(); ++pos) {
    const char16_t u = s[pos].unicode();
    if (u < '0' || u > '9') return false;
    value = value * 10 + (u - '0');
    if (value > qint64(1) << 31) return false;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return false;
  AResult = int(value);
  return true;
}

namespace {
// For a decimal number that std::from_chars read whole but found beyond a double: whether it is
// too large (true) or too near zero (false).
bool FloatTextIsTooLarge(const char* AText, const char* AEnd)
{
  const char* p = AText;
  if (p < AEnd && (*p == '-' || *p == '+')) ++p;
  qint64 integerDigits = 0, digits = 0, firstSignificant = -1;
  bool fraction = false;
  for (; p < AEnd && ((*p >= '0' && *p <= '9') || *p == '.'); ++p) {
    if (*p == '.') {
      fraction = true;
      continue;
    }
    if (firstSignificant < 0 && *p != '0') firstSignificant = digits;
    ++digits;
    if (!fraction) ++integerDigits;
  }
  qint64 exponent = 0;
  if (p < AEnd && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative = p < AEnd && *p == '-';
    if (p < AEnd && (*p == '-' || *p == '+')) ++p;
    for (; p < AEnd && *p >= '0' && *p <= '9'; ++p) exponent = std::min<qint64>(exponent * 10 + (*p - '0'), 1000000);
    if (negative) exponent = -exponent;
  }
  // The power of ten of the first significant digit.
  return firstSignificant >= 0 && integerDigits - 1 - firstSignificant + exponent > 0;
}

// std::from_chars over the whole text: a number too near zero for a double is zero (with its
// sign), as every peer reads it; false for one too large and for every other failure.
bool DecimalTextToFloat(const char* AText, const char* AEnd, double& AResult)
{
  double value;
  const auto [end, ec] = std::from_chars(AText, AEnd, value);
  if (end != AEnd) return false;
  if (ec == std::errc::result_out_of_range && !FloatTextIsTooLarge(AText, AEnd)) {
    AResult = AText < AEnd && *AText == '-' ? -0.0 : 0.0;
    return true;
  }
  if (ec != std::errc() || std::isnan(value)) return false;
  AResult = value;
  return true;
}

// Whether std::from_chars reads the whole text as a decimal number too large for a double.
bool DecimalTextIsBeyondRange(const char* AText, const char* AEnd)
{
  double value;
  const auto [end, ec] = std::from_chars(AText, AEnd, value);
  return end == AEnd && ec == std::errc::result_out_of_range && FloatTextIsTooLarge(AText, AEnd);
}
}  // namespace

// The number's text, trimmed and without a leading '+', as ASCII in ABuffer; false when it is
// empty, longer than the buffer or not ASCII.
static bool FloatTextAsAscii(QStringView AValue, char (&ABuffer)[400], qsizetype& ASize)
{
  QStringView s = XmlTrimmed(AValue);
  if (s.startsWith(u'+')) s = s.mid(1);
  if (s.isEmpty() || s.size() > qsizetype(sizeof ABuffer)) return false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t u = s[i].unicode();
    if (u >= 0x80) return false;
    ABuffer[i] = char(u);
  }
  ASize = s.size();
  return true;
}

bool ThxXMLHelper::TryStrToFloat(QStringView AValue, double& AResult)
{
  char buffer[400];
  qsizetype size = 0;
  return FloatTextAsAscii(AValue, buffer, size) && DecimalTextToFloat(buffer, buffer + size, AResult);
}

bool ThxXMLHelper::IsNonFiniteFloatText(QStringView AValue)
{
  QStringView s = XmlTrimmed(AValue);
  if (s.startsWith(u'+') || s.startsWith(u'-')) s = s.mid(1);
  return s.compare(u"nan", Qt::CaseInsensitive) == 0 || s.compare(u"inf", Qt::CaseInsensitive) == 0 ||
         s.compare(u"infinity", Qt::CaseInsensitive) == 0;
}

bool ThxXMLHelper::IsFloatTextBeyondRange(QStringView AValue)
{
  char buffer[400];
  qsizetype size = 0;
  return FloatTextAsAscii(AValue, buffer, size) && DecimalTextIsBeyondRange(buffer, buffer + size);
}

namespace {
bool IsAsciiXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without XML white space at either end; false when it holds a byte outside ASCII.
bool AsciiTrimmed(QByteArrayView& AText)
{
  qsizetype b = 0, e = AText.size();
  for (qsizetype i = 0; i < e; ++i)
    if (static_cast<unsigned char>(AText[i]) >= 0x80) return false;
  while (b < e && IsAsciiXmlSpace(AText[b])) ++b;
  while (e > b && IsAsciiXmlSpace(AText[e - 1])) --e;
  AText = AText.sliced(b, e - b);
  return true;
}
}  // namespace

bool ThxXMLHelper::TryUtf8ToInt(QByteArrayView AValue, int& AResult)
{
  QByteArrayView s = AValue;
  if (!AsciiTrimmed(s)) return false;
  qsizetype pos = 0;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) negative = s[pos++] == '-';
  if (pos == s.size()) return false;
  qint64 value = 0;
  for (; pos < s.size(); ++pos) {
    const char c = s[pos];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > qint64(1) << 31) return false;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return false;
  AResult = int(value);
  return true;
}

bool ThxXMLHelper::TryUtf8ToFloat(QByteArrayView AValue, double& AResult)
{
  QByteArrayView s = AValue;
  if (!AsciiTrimmed(s)) return false;
  if (s.startsWith('+')) s = s.sliced(1);
  if (s.isEmpty() || s.size() > 400) return false;
  return DecimalTextToFloat(s.data(), s.data() + s.size(), AResult);
}

// ---------------------------------------------------------------------------------------------
// ThxXmlReader

struct ThxXmlReader::Parser : ThxXmlScanSink {
  explicit Parser(ThxXmlReader& AOwner) : Owner(AOwner)
  {
    P = XML_ParserCreate(nullptr);
    if (!P) throw EhxXMLError(QStringLiteral("Cannot create the XML parser"));
    XML_SetUserData(P, this);
    XML_SetElementHandler(P, &Parser::OnStart, &Parser::OnEnd);
    XML_SetCharacterDataHandler(P, &Parser::OnChars);
    XML_SetEntityDeclHandler(P, &Parser::OnEntityDecl);
    XML_SetParamEntityParsing(P, XML_PARAM_ENTITY_PARSING_NEVER);
    // Whatever else the parser meets (comments, white space around the root, the declaration)
    // shows that its tokens end.
    XML_SetDefaultHandlerExpand(P, &Parser::OnOther);
  }
  ~Parser() { XML_ParserFree(P); }

  void Stop(const QString& AError)
  {
    if (Error.isEmpty()) Error = AError;
    XML_StopParser(P, XML_FALSE);
  }

  bool Stopped() const { return !Error.isEmpty() || Pending; }

  // Whether the NUL-terminated AName spells AKey.
  static bool Spells(const QByteArray& AKey, const char* AName)
  {
    const char* key = AKey.constData();
    const qsizetype n = AKey.size();
    for (qsizetype i = 0; i < n; ++i)
      if (key[i] != AName[i]) return false;  // stops at AName's end at the latest
    return AName[n] == 0;
  }

  // Points ATarget at the parser's copy of the name, made on first sight; beyond the limit of
  // distinct names the node keeps a copy of its own.
  void AssignName(NodeName& ATarget, const char* AName)
  {
    ATarget.Shared = SharedName(AName);
    if (ATarget.Shared) return;
    const QByteArray key(AName);
    ATarget.Own.Utf8 = key;
    ATarget.Own.Text = QString::fromUtf8(key);
    ATarget.Own.LocalStart = key.indexOf(':') + 1;
  }

  // The parser's copy of the name, made on first sight; null beyond the limit of distinct names.
  const InternedName* SharedName(const char* AName)
  {
    // The few names of a sheet's rows and cells come again and again: a look at the latest one
    // with the same first four bytes is cheaper than hashing (attribute names share prefixes).
    unsigned start = 0;
    for (int i = 0; i < 4 && AName[i]; ++i) start = start * 31u + static_cast<unsigned char>(AName[i]);
    const unsigned slot = start % kRecentNames;
    if (const InternedName* recent = RecentNames[slot]; recent && Spells(recent->Utf8, AName)) return recent;
    const QByteArray key = QByteArray::fromRawData(AName, qsizetype(std::strlen(AName)));
    const auto it = Names.find(key);
    const InternedName* name;
    if (it != Names.end()) {
      name = it->second;
    } else if (Names.size() >= std::size_t(kMaxInternedNames)) {
      return nullptr;
    } else {
      Store.push_back(InternedName{QByteArray(key.constData(), key.size()), QString::fromUtf8(key), key.indexOf(':') + 1});
      name = &Store.back();
      Names.emplace(name->Utf8, name);
    }
    RecentNames[slot] = name;
    return name;
  }

  // The next free slot of the owner's queue (or, while visiting, the owner's current node), reset
  // except for its string buffers. (Nodes parsed into the pipeline are packed instead.)
  Node& NewNode(ThxXmlNodeType AType)
  {
    Node* slot;
    if (Visit) {
      slot = &Owner.FNode;
    } else {
      if (*TargetCount == Target->size()) Target->emplace_back();
      slot = &(*Target)[(*TargetCount)++];
    }
    Node& node = *slot;
    node.Type = AType;
    node.AttributeCount = 0;
    node.Depth = Depth;
    node.Empty = false;
    node.Preserve = false;
    node.TextDecoded = false;
    return node;
  }

  // Hands a node that is complete to the visitor (nothing to do when queueing).
  void Deliver()
  {
    if (Visit) (*Visit)(Owner);
  }

  // Whether nodes are handed on as they are parsed (to a visitor here or on another thread)
  // rather than queued for Read.
  bool Streaming() const { return Visit || Pipe; }

  // Takes the parser's text; past kMostTokenBytes only blanks that FlushText drops anyway go on
  // (uncounted), anything else stops the parse.
  void AppendText(const char* AText, std::size_t ALength)
  {
    Unreported = 0;
    if (TextBlank) TextBlank = IsXmlSpaceOnly(AText, ALength);
    if (Text.size() + ALength <= kMostTokenBytes && !BlanksDropped) {
      Text.append(AText, ALength);
      return;
    }
    if (TextBlank && !KeepSpaceOnlyText && !(!Preserve.empty() && Preserve.back())) {
      BlanksDropped = true;
      return;
    }
    Stop(TooLongText());
  }

  static QString TooLongText()
  {
    return QStringLiteral("The XML document holds a text, a name, an attribute value or a comment longer than %1 MB, which is not read")
        .arg(kMostTokenBytes >> 20);
  }

  static QString TooDeepText()
  {
    return QStringLiteral("The XML document nests elements more than %1 levels deep, which is not read").arg(kMostDepth);
  }

  void FlushText()
  {
    BlanksDropped = false;
    TextBlank = true;
    if (Text.empty()) return;
    const bool preserve = PreserveInForce();
    const bool keep = preserve || KeepSpaceOnlyText || (!Preserve.empty() && Preserve.back());
    if (keep || !IsXmlSpaceOnly(Text)) {
      if (Pipe) {
        Batch& batch = Pipe->Current();
        PackedNode& packed = NewPacked(batch, xntText);
        packed.Preserve = preserve;
        packed.TextOffset = qsizetype(batch.Bytes.size());
        packed.TextSize = qsizetype(Text.size());
        batch.Bytes.append(Text);
        if (DecodeTextsAhead && !Pipe->Decoding) DecodeAhead(batch, packed);
        Pipe->Packed(batch);
        Text.clear();
        return;
      }
      Node& node = NewNode(xntText);
      std::swap(node.TextUtf8, Text);  // the node's old buffer takes the next text
      node.Preserve = preserve;
      Deliver();
    }
    Text.clear();  // keeps the buffer
  }

  static bool IsXmlSpaceOnly(const std::string& s) { return IsXmlSpaceOnly(s.data(), s.size()); }
  static bool IsXmlSpaceOnly(const char* AText, std::size_t ALength)
  {
    for (std::size_t i = 0; i < ALength; ++i) {
      const char c = AText[i];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
  }

  // What a failure inside a callback becomes: a visitor's own exception is kept to be raised
  // again once the parser has returned; anything else means memory ran out.
  void Fail()
  {
    if (Streaming()) {
      Pending = std::current_exception();
      XML_StopParser(P, XML_FALSE);
    } else {
      Stop(QStringLiteral("Out of memory while reading XML"));
    }
  }

  // Whether the start tag being reported ends with "/>"; false when the parser cannot show it.
  bool StartTagIsEmpty() const
  {
    if (Scanning) return ScannedEmpty;
    int offset = 0, size = 0;
    const char* context = XML_GetInputContext(P, &offset, &size);
    const int count = XML_GetCurrentByteCount(P);
    if (!context || count < 2 || offset < 0 || offset + count > size) return false;
    return context[offset + count - 2] == '/' && context[offset + count - 1] == '>';
  }

  static void XMLCALL OnStart(void* AData, const XML_Char* AName, const XML_Char** AAttributes)
  {
    Parser& self = *static_cast<Parser*>(AData);
    self.Unreported = 0;
    if (self.Replayed()) return;
    if (self.Stopped()) return;
    if (self.HoldsTooLongToken(AName, AAttributes)) {
      self.Stop(TooLongText());
      return;
    }
    if (self.Depth >= kMostDepth) {
      self.Stop(TooDeepText());
      return;
    }
    try {
      self.FlushText();
      if (self.Stopped()) return;
      if (self.Pipe) {
        self.PackStart(AName, AAttributes);
        return;
      }
      Node& node = self.NewNode(xntElement);
      self.AssignName(node.Name, AName);
      bool preserve = self.PreserveInForce();
      for (const XML_Char** a = AAttributes; *a; a += 2) {
        if (std::size_t(node.AttributeCount) == node.Attributes.size()) node.Attributes.emplace_back();
        NodeAttribute& attribute = node.Attributes[std::size_t(node.AttributeCount++)];
        self.AssignName(attribute.Name, a[0]);
        if (self.Streaming()) {
          attribute.Raw = a[1];  // valid while the node is visited
          attribute.RawSize = -1;
        } else {
          attribute.Value.assign(a[1]);
          attribute.Raw = nullptr;
        }
        attribute.Decoded = false;
        if (a[0][0] == 'x' && std::strcmp(a[0], "xml:space") == 0) {
          if (std::strcmp(a[1], "preserve") == 0) preserve = true;
          else if (std::strcmp(a[1], "default") == 0) preserve = false;
        }
      }
      node.Preserve = preserve;
      self.Preserve.push_back(self.OpenFlags(AName, preserve));
      self.OpenNames.push_back(node.Name.Shared);
      ++self.Depth;
      if (self.Streaming()) {
        // An empty-element tag is reported as such, with no end of its own, as Read reports it.
        node.Empty = self.StartTagIsEmpty();
        self.EmptyPending = node.Empty;
        self.Deliver();
      }
    } catch (...) {
      self.Fail();
    }
  }

  static void XMLCALL OnEnd(void* AData, const XML_Char* AName)
  {
    Parser& self = *static_cast<Parser*>(AData);
    self.Unreported = 0;
    if (self.Replayed()) return;
    if (self.Stopped()) return;
    try {
      self.FlushText();
      if (self.Stopped()) return;
      --self.Depth;
      self.Preserve.pop_back();
      // The parser has matched the end to its start, so the start's shared name is the end's.
      const InternedName* openName = self.OpenNames.back();
      self.OpenNames.pop_back();
      // An empty-element tag ends with no bytes of its own; its start is still the last node.
      if (self.Scanning ? self.ScannedEmpty : XML_GetCurrentByteCount(self.P) == 0) {
        if (self.Streaming()) {
          if (self.EmptyPending) {
            self.EmptyPending = false;
            return;
          }
        } else if (*self.TargetCount > *self.TargetHead) {
          Node& last = (*self.Target)[*self.TargetCount - 1];
          if (last.Type == xntElement && last.Depth == self.Depth) {
            last.Empty = true;
            return;
          }
        }
      }
      self.EmptyPending = false;
      if (self.Pipe) {
        Batch& batch = self.Pipe->Current();
        self.NewPacked(batch, xntEndElement).Name = openName ? PackedName{openName} : self.PackName(batch, AName);
        self.Pipe->Packed(batch);
        return;
      }
      Node& node = self.NewNode(xntEndElement);
      if (openName) node.Name.Shared = openName;
      else self.AssignName(node.Name, AName);
      self.Deliver();
    } catch (...) {
      self.Fail();
    }
  }

  static void XMLCALL OnChars(void* AData, const XML_Char* AText, int ALength)
  {
    Parser& self = *static_cast<Parser*>(AData);
    if (self.Stopped()) return;
    try {
      self.EmptyPending = false;
      self.AppendText(AText, std::size_t(ALength));
    } catch (...) {
      self.Fail();
    }
  }

  // A comment, a processing instruction or a piece of a document type comes whole.
  static void XMLCALL OnOther(void* AData, const XML_Char*, int ALength)
  {
    Parser& self = *static_cast<Parser*>(AData);
    self.Unreported = 0;
    if (std::size_t(ALength) > kMostTokenBytes) self.Stop(TooLongText());
  }

  // Whether the start tag being reported has a name or an attribute value past kMostTokenBytes.
  // Neither is longer than the tag's bytes (no reference stands for more than its own text), so
  // only a tag that long is looked at. The scanner hands tokens that long to the parser.
  bool HoldsTooLongToken(const char* AName, const XML_Char** AAttributes) const
  {
    if (Scanning || std::size_t(XML_GetCurrentByteCount(P)) <= kMostTokenBytes) return false;
    if (std::strlen(AName) > kMostTokenBytes) return true;
    for (const XML_Char** a = AAttributes; *a; ++a)
      if (std::strlen(*a) > kMostTokenBytes) return true;
    return false;
  }

  static void XMLCALL OnEntityDecl(void* AData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                   const XML_Char*, const XML_Char*, const XML_Char*)
  {
    static_cast<Parser*>(AData)->Stop(QStringLiteral("The XML document declares entities, which are not allowed"));
  }

  // Parses the next chunk of the stream, read straight into the parser's own buffer; false at
  // the end of the document.
  bool ParseNext(hxStream& AStream)
  {
    if (Done) return false;
    if (ChunkSize == 0) ChunkSize = ChunkSizeFor(AStream, Streaming());
    // The parser reads an unfinished token again from its start at each piece: while one grows,
    // the pieces grow with it, so that it is read again a few times, not once per piece.
    const int size = int(std::clamp<qint64>(Unreported, ChunkSize, qint64(kMostTokenBytes)));
    void* buffer = XML_GetBuffer(P, size);
    if (!buffer) throw EhxXMLError(QStringLiteral("Out of memory while reading XML"));
    const qint64 n = AStream.Read(buffer, size);
    const bool last = n <= 0;
    if (!last) Unreported += n;
    Parsed(XML_ParseBuffer(P, last ? 0 : int(n), last), last);
    if (!Done && Unreported > qint64(kMostTokenBytes)) {
      Done = true;
      throw EhxXMLError(TooLongText());
    }
    return !Done;
  }

  // Raises what the parse of the last bytes met; at the end of the document the last text goes.
  void Parsed(XML_Status status, bool last)
  {
    if (Pending) {
      std::exception_ptr error = std::move(Pending);
      Pending = nullptr;
      Done = true;
      std::rethrow_exception(error);
    }
    if (status != XML_STATUS_OK) {
      Done = true;
      if (!Error.isEmpty()) throw EhxXMLError(Error);
      // Memory running out in the parser is no fault of the document.
      if (XML_GetErrorCode(P) == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
      // After a hand-over from the scanner the parser began where it stopped: the positions
      // count from the document's start.
      const qint64 line = qint64(XML_GetCurrentLineNumber(P));
      const qint64 column = qint64(XML_GetCurrentColumnNumber(P)) + (line == 1 ? ColumnOffset : 0);
      throw EhxXMLError(QStringLiteral("XML error at line %1, column %2: %3")
                          .arg(line + LineOffset)
                          .arg(column + 1)
                          .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(P)))));
    }
    if (last) {
      FlushText();
      Done = true;
      if (Pending) std::rethrow_exception(std::exchange(Pending, nullptr));
    }
  }

  // --- The scanner's reports (see ThxXmlScanner) ---
  void ScanStart(const char* AName, const char** AAttributes, bool AEmpty) override
  {
    ScannedEmpty = AEmpty;
    OnStart(this, AName, AAttributes);
    if (AEmpty) OnEnd(this, AName);  // as expat reports an empty-element tag
    ScannedEmpty = false;
  }
  void ScanEnd(const char* AName) override { OnEnd(this, AName); }
  void ScanText(const char* AText, int ALength) override { OnChars(this, AText, ALength); }
  // White space alone before a tag, with no text before it, is what FlushText drops at that tag.
  void ScanSpace(const char* AText, int ALength) override
  {
    if (Text.empty() && !KeepSpaceOnlyText && !(!Preserve.empty() && Preserve.back())) return;
    if (!std::memchr(AText, '\r', std::size_t(ALength))) {
      OnChars(this, AText, ALength);
      return;
    }
    // Each line break as a line feed, as the text goes to expat's handler.
    std::string text;
    text.reserve(std::size_t(ALength));
    hxXmlAppendScannedSpace(text, AText, ALength);
    OnChars(this, text.data(), int(text.size()));
  }
  bool ScanStopped() const override { return Stopped(); }

  // Scans the document with ThxXmlScanner, which expat takes over from when it meets anything
  // it leaves to expat; true when the scanner read the whole document.
  bool Scan(hxStream& AStream)
  {
    ThxXmlScanner scanner(ChunkSizeFor(AStream, true));
    scanner.SetStartPosition(LineOffset + 1, ColumnOffset);
    Scanning = true;
    bool whole;
    try {
      whole = scanner.Run(AStream, *this);
    } catch (...) {
      Scanning = false;
      Done = true;
      throw;
    }
    Scanning = false;
    if (Pending) {
      Done = true;
      std::rethrow_exception(std::exchange(Pending, nullptr));
    }
    if (!Error.isEmpty()) {
      Done = true;
      throw EhxXMLError(Error);
    }
    if (whole) {
      Parsed(XML_STATUS_OK, true);
      return true;
    }
    LineOffset = scanner.Line() - 1;
    ColumnOffset = scanner.Column() - scanner.ReplayColumns();
    ReplayEvents = scanner.ReplayEvents();
    const std::string& replay = scanner.Replay();
    const QByteArrayView rest = scanner.Rest();
    if (!replay.empty()) Parsed(XML_Parse(P, replay.data(), int(replay.size()), XML_FALSE), false);
    if (!rest.isEmpty() && !Done) Parsed(XML_Parse(P, rest.data(), int(rest.size()), XML_FALSE), false);
    return Done;
  }

  // The size of every read of the stream: small parts get a buffer of their size.
  static int ChunkSizeFor(const hxStream& AStream, bool AStreaming)
  {
    return int(std::min<qint64>(AStreaming ? kVisitChunkSize : kChunkSize, std::max<qint64>(AStream.Remaining(), 0) + 1));
  }

  static constexpr int kChunkSize = 0x10000;
  static constexpr int kVisitChunkSize = 0x40000;
  // No real document holds a longer text, name or attribute value (a cell holds 32,767
  // characters).
  static constexpr std::size_t kMostTokenBytes = std::size_t(32) << 20;
  // Nor are elements nested deeper than this: every open level costs the parser and the readers'
  // handler stacks memory (about 100 bytes), which this bounds to a few dozen megabytes; workbook
  // parts nest a few dozen levels, and deep text (spans in spans) up to 200,000 is still read.
  static constexpr int kMostDepth = 1 << 18;

  ThxXmlReader& Owner;
  // Where queued nodes go.
  std::vector<Node>* Target = &Owner.FQueue;
  std::size_t* TargetCount = &Owner.FCount;
  const std::size_t* TargetHead = &Owner.FHead;
  XML_Parser P;
  // The parser's own copy, apart from the owner's current node, which the visitor's thread writes
  // while this one parses.
  bool KeepSpaceOnlyText = false;
  std::string KeepSpaceOnlyTextIn;  // the local name of elements whose white space is text
  std::vector<std::string> KeepSpaceOnlyTextWithin;  // those whose white space within is text
  bool DecodeTextsAhead = false;  // the same, set before the thread starts
  bool ReadNumbersAhead = false;  // likewise
  std::string Text;
  bool TextBlank = true;       // Text holds white space only
  bool BlanksDropped = false;  // blanks past kMostTokenBytes went uncounted since the last tag
  qint64 Unreported = 0;       // bytes given to the parser since it last reported anything
  // Per open element: bit 0, xml:space="preserve" in force; bit 1, an element whose own white
  // space is text (KeepSpaceOnlyTextIn). Not vector<bool>: one push per tag.
  // Bit 2: an element whose white space, and that of everything inside it, is text
  // (KeepSpaceOnlyTextWithin).
  std::vector<char> Preserve;
  static constexpr char kPreserved = 1, kKeepsSpace = 2, kKeepsSpaceWithin = 4;
  bool PreserveInForce() const { return !Preserve.empty() && (Preserve.back() & kPreserved); }
  // Called before the element's flags are pushed: Preserve.back() is its parent's.
  char OpenFlags(const char* AName, bool APreserve) const
  {
    char flags = APreserve ? kPreserved : 0;
    if (KeepSpaceOnlyTextIn.empty() && KeepSpaceOnlyTextWithin.empty()) return flags;
    const char* colon = std::strrchr(AName, ':');
    const char* local = colon ? colon + 1 : AName;
    if (!KeepSpaceOnlyTextIn.empty() && KeepSpaceOnlyTextIn == local) flags |= kKeepsSpace;
    if (!Preserve.empty() && (Preserve.back() & kKeepsSpaceWithin))
      flags |= kKeepsSpaceWithin;
    else
      for (const std::string& name : KeepSpaceOnlyTextWithin)
        if (name == local) {
          flags |= kKeepsSpaceWithin;
          break;
        }
    return flags;
  }
  std::vector<const InternedName*> OpenNames;  // the open elements' shared names (null if none)
  int Depth = 0;
  int ChunkSize = 0;
  QString Error;
  bool Done = false;
  std::deque<InternedName> Store;  // the names met, at addresses that stay
  // (Not a QHash: this Qt's QHash inserts in a noexcept function, so memory running out while
  // its table grows would end the program instead of refusing the document.)
  struct TNameHash {
    std::size_t operator()(const QByteArray& AKey) const noexcept { return qHash(AKey); }
  };
  std::unordered_map<QByteArray, const InternedName*, TNameHash> Names;
  static constexpr unsigned kRecentNames = 61;
  const InternedName* RecentNames[kRecentNames] = {};
  // While visiting: the visitor, what it raised, and whether the last start was reported empty.
  const std::function<void(ThxXmlReader&)>* Visit = nullptr;
  std::exception_ptr Pending;
  bool EmptyPending = false;
  // While the scanner reports: whether its start tag is an empty-element tag.
  bool Scanning = false;
  bool ScannedEmpty = false;
  // After it handed over: the start events of its replay still to come, and what the positions
  // of the parser's messages are off by.
  int ReplayEvents = 0;
  qint64 LineOffset = 0;
  qint64 ColumnOffset = 0;
  // Whether the event expat reports is one of the replay's (the open elements of a document the
  // scanner began), which was reported already.
  bool Replayed()
  {
    if (ReplayEvents == 0) return false;
    --ReplayEvents;
    return true;
  }

  // --- Parsing on a thread of its own ---
  // For a large document ReadAll parses on a second thread, so that inflating and parsing run
  // beside the visitor's work. The parser thread packs the nodes into batches (names as the
  // parser's shared names, values and texts copied into the batch's bytes); the visitor's thread
  // unpacks each node into the owner's current node and visits it. A few batches circulate, so the
  // parser is at most that far ahead. Errors keep their order: the nodes parsed before a fault are
  // visited, then the fault is raised; when the visitor raises, the parser is stopped.
  // Offsets are into the batch's bytes.
  struct PackedName {
    const InternedName* Shared = nullptr;  // else the bytes at Offset
    qsizetype Offset = 0, Size = 0;
  };
  struct PackedAttribute {
    PackedName Name;
    qsizetype Offset = 0, Size = 0;
  };
  struct PackedNode {
    PackedName Name;
    qsizetype TextOffset = 0, TextSize = 0;
    std::size_t FirstAttribute = 0;
    int Decoded = -1;  // a text's string in the batch's Texts, when decoded ahead
    bool HasNumber = false;  // a text read ahead as the number
    double Number = 0;
    int AttributeCount = 0;
    int Depth = 0;
    ThxXmlNodeType Type = xntNone;
    bool Empty = false;
    bool Preserve = false;
  };
  struct Batch {
    std::vector<PackedNode> Nodes;
    std::vector<PackedAttribute> Attributes;
    std::string Bytes;
    // The first TextCount are this round's; the strings stay from round to round, so that a text
    // is decoded into the room of one before it (a string the visitor kept is copied on write).
    std::vector<QString> Texts;
    std::size_t TextCount = 0;
    bool Last = false;
    std::exception_ptr Error;
    void Clear()
    {
      Nodes.clear();
      Attributes.clear();
      Bytes.clear();
      TextCount = 0;
      Last = false;
      Error = nullptr;
    }
  };
  // Raised on the parser thread when the visitor's side has given up.
  struct Aborted {};

  // Decodes a packed text into the batch's strings (and reads it as a number when asked to).
  void DecodeAhead(Batch& ABatch, PackedNode& ANode) const
  {
    const char* text = ABatch.Bytes.data() + ANode.TextOffset;
    ANode.Decoded = int(ABatch.TextCount);
    if (ABatch.TextCount == ABatch.Texts.size()) ABatch.Texts.emplace_back();
    AssignUtf8(ABatch.Texts[ABatch.TextCount++], text, ANode.TextSize);
    if (ReadNumbersAhead) ANode.HasNumber = hxTryReadPlainFloat(text, ANode.TextSize, ANode.Number);
  }

  struct Pipeline {
    static constexpr std::size_t kBatchNodes = 16384;
    static constexpr std::size_t kBatchBytes = 0x80000;
    static constexpr int kBatchCount = 4;

    Pipeline()
    {
      Free.reserve(kBatchCount);
      ToDecode.reserve(kBatchCount);
      Full.reserve(kBatchCount);
      for (Batch& batch : Batches) {
        batch.Nodes.reserve(kBatchNodes);
        batch.Bytes.reserve(kBatchBytes);
        Free.push_back(&batch);
      }
    }

    // Parser side.
    Batch& Current()
    {
      if (!Filling) {
        Filling = TakeUnlessStopped(Lock, Changed, Free, Stop);
        if (!Filling) throw Aborted();
        // Emptied here rather than when handed back, so that the visitor's side frees nothing.
        Filling->Clear();
      }
      return *Filling;
    }
    void Publish()
    {
      std::lock_guard lock(Lock);
      std::vector<Batch*>& next = Decoding ? ToDecode : Full;
      next.insert(next.begin(), Filling);  // at most kBatchCount: no reallocation
      Filling = nullptr;
      Changed.notify_all();
    }
    // A node is complete in ABatch: a full batch goes to the visitor.
    void Packed(Batch& ABatch)
    {
      if (ABatch.Nodes.size() >= kBatchNodes || ABatch.Bytes.size() >= kBatchBytes) Publish();
    }
    // The end of the document, or the fault that ended it.
    void Finish(std::exception_ptr AError)
    {
      try {
        Batch& batch = Current();
        batch.Last = true;
        batch.Error = std::move(AError);
        Publish();
      } catch (...) {
        // stopped: nobody waits for the rest
      }
    }

    // The decoder thread, when there is one: decodes the texts of each batch the parser has
    // filled before the visitor gets it, in order, until the last batch or a stop.
    void RunDecoder(const Parser& AParser)
    {
      for (;;) {
        Batch* const batch = TakeUnlessStopped(Lock, Changed, ToDecode, Stop);
        if (!batch) return;
        try {
          for (PackedNode& node : batch->Nodes)
            if (node.Type == xntText) AParser.DecodeAhead(*batch, node);
        } catch (...) {
          // The visitor raises it at this batch and stops there, which stops the parser too.
          if (!batch->Error) batch->Error = std::current_exception();
          batch->Last = true;
        }
        const bool last = batch->Last;
        {
          std::lock_guard lock(Lock);
          Full.insert(Full.begin(), batch);
          Changed.notify_all();
        }
        if (last) return;
      }
    }

    // Visitor side.
    Batch* TakeFull()
    {
      std::unique_lock lock(Lock);
      Changed.wait(lock, [this] { return !Full.empty(); });
      Batch* batch = Full.back();
      Full.pop_back();
      return batch;
    }
    void Recycle(Batch* ABatch)
    {
      std::lock_guard lock(Lock);
      Free.push_back(ABatch);
      Changed.notify_all();
    }
    void Abort()
    {
      std::lock_guard lock(Lock);
      Stop = true;
      Changed.notify_all();
    }

    std::mutex Lock;
    std::condition_variable Changed;
    Batch Batches[kBatchCount];
    std::vector<Batch*> Free, ToDecode, Full;  // ToDecode and Full: the oldest at the back
    Batch* Filling = nullptr;                  // the parser thread's own
    bool Stop = false;
    bool Decoding = false;  // a decoder thread runs; set before the parser starts
  };

  // While parsing into the pipeline, nodes are packed straight from what the parser reports.
  PackedNode& NewPacked(Batch& ABatch, ThxXmlNodeType AType)
  {
    PackedNode& packed = ABatch.Nodes.emplace_back();
    packed.Type = AType;
    packed.Depth = Depth;
    packed.FirstAttribute = ABatch.Attributes.size();
    return packed;
  }
  PackedName PackName(Batch& ABatch, const char* AName)
  {
    PackedName result;
    result.Shared = SharedName(AName);
    if (!result.Shared) {
      result.Offset = qsizetype(ABatch.Bytes.size());
      result.Size = qsizetype(std::strlen(AName));
      ABatch.Bytes.append(AName, std::size_t(result.Size));
    }
    return result;
  }
  void PackStart(const char* AName, const XML_Char** AAttributes)
  {
    Batch& batch = Pipe->Current();
    PackedNode& packed = NewPacked(batch, xntElement);
    packed.Name = PackName(batch, AName);
    bool preserve = PreserveInForce();
    for (const XML_Char** a = AAttributes; *a; a += 2) {
      PackedAttribute& target = batch.Attributes.emplace_back();
      target.Name = PackName(batch, a[0]);
      target.Offset = qsizetype(batch.Bytes.size());
      target.Size = qsizetype(std::strlen(a[1]));
      batch.Bytes.append(a[1], std::size_t(target.Size));
      ++packed.AttributeCount;
      if (a[0][0] == 'x' && std::strcmp(a[0], "xml:space") == 0) {
        if (std::strcmp(a[1], "preserve") == 0) preserve = true;
        else if (std::strcmp(a[1], "default") == 0) preserve = false;
      }
    }
    packed.Preserve = preserve;
    Preserve.push_back(OpenFlags(AName, preserve));
    OpenNames.push_back(packed.Name.Shared);
    ++Depth;
    // An empty-element tag is reported as such, with no end of its own, as Read reports it.
    packed.Empty = StartTagIsEmpty();
    EmptyPending = packed.Empty;
    Pipe->Packed(batch);
  }

  // The parser thread: parses the whole stream into the pipeline.
  void RunPipeline(hxStream& AStream)
  {
    std::exception_ptr error;
    try {
      if (!Scan(AStream))
        while (ParseNext(AStream)) {
        }
    } catch (...) {
      error = std::current_exception();
    }
    Pipe->Finish(std::move(error));
  }

  // The same, the parser reading what a third thread inflates (parts of packages are deflated).
  void RunPipelineReadAhead(hxStream& AStream)
  {
    std::unique_ptr<TReadAheadStream> ahead;
    try {
      ahead = std::make_unique<TReadAheadStream>(AStream, ChunkSizeFor(AStream, true));
    } catch (const std::system_error&) {
      // no thread to be had: the parser reads for itself
    } catch (const std::bad_alloc&) {
      // nor memory for the reads ahead (what runs out next is told through the pipeline)
    }
    RunPipeline(ahead ? static_cast<hxStream&>(*ahead) : AStream);
  }

  static void UnpackName(NodeName& ATarget, const PackedName& AName, const Batch& ABatch)
  {
    ATarget.Shared = AName.Shared;
    if (AName.Shared) return;
    ATarget.Own.Utf8 = QByteArray(ABatch.Bytes.data() + AName.Offset, AName.Size);
    ATarget.Own.Text = QString::fromUtf8(ATarget.Own.Utf8);
    ATarget.Own.LocalStart = ATarget.Own.Utf8.indexOf(':') + 1;
  }

  // Makes ATarget the packed node; its values point into the batch, which stays while it is
  // visited; a text decoded ahead moves into it (each node is unpacked once, and the batch's
  // strings are freed on the parser thread).
  static void Unpack(Node& ATarget, const PackedNode& ANode, Batch& ABatch)
  {
    ATarget.Type = ANode.Type;
    ATarget.Depth = ANode.Depth;
    ATarget.Empty = ANode.Empty;
    ATarget.Preserve = ANode.Preserve;
    ATarget.TextDecoded = false;
    ATarget.HasNumber = ANode.HasNumber;
    ATarget.Number = ANode.Number;
    if (ANode.Type == xntText) {
      ATarget.TextRaw = ABatch.Bytes.data() + ANode.TextOffset;
      ATarget.TextRawSize = ANode.TextSize;
      if (ANode.Decoded >= 0) {
        ATarget.Text.swap(ABatch.Texts[std::size_t(ANode.Decoded)]);
        ATarget.TextDecoded = true;
      }
    }
    else UnpackName(ATarget.Name, ANode.Name, ABatch);
    ATarget.AttributeCount = ANode.AttributeCount;
    if (ATarget.Attributes.size() < std::size_t(ANode.AttributeCount)) ATarget.Attributes.resize(std::size_t(ANode.AttributeCount));
    for (int i = 0; i < ANode.AttributeCount; ++i) {
      const PackedAttribute& packed = ABatch.Attributes[ANode.FirstAttribute + std::size_t(i)];
      NodeAttribute& attribute = ATarget.Attributes[std::size_t(i)];
      UnpackName(attribute.Name, packed.Name, ABatch);
      attribute.Raw = ABatch.Bytes.data() + packed.Offset;
      attribute.RawSize = packed.Size;
      attribute.Decoded = false;
    }
  }

  Pipeline* Pipe = nullptr;
};

// Read with a thread parsing ahead: the batch being read and the next of its nodes.
struct ThxXmlReader::Ahead {
  explicit Ahead(Parser& AParser) : P(AParser) {}
  ~Ahead()
  {
    Pipeline.Abort();
    if (Thread.joinable()) Thread.join();
    P.Pipe = nullptr;
  }
  Parser& P;
  Parser::Pipeline Pipeline;
  std::thread Thread;
  Parser::Batch* Batch = nullptr;
  std::size_t Next = 0;
  bool Ended = false;
};

ThxXmlReader::ThxXmlReader(hxStream& AStream) : FStream(AStream), FParser(std::make_unique<Parser>(*this)) {}

void ThxXmlReader::SetStartPosition(qint64 ALine, qint64 AColumn)
{
  FParser->LineOffset = ALine - 1;
  FParser->ColumnOffset = AColumn;
}

ThxXmlReader::~ThxXmlReader()
{
  FAhead.reset();  // the thread stops before the parser goes
}

bool ThxXmlReader::StartReadAhead()
{
  Parser& p = *FParser;
  if (p.Streaming() || p.Done || FHead != FCount || FStream.Remaining() < kThreadedReadSize) return false;
  auto ahead = std::make_unique<Ahead>(p);
  p.Pipe = &ahead->Pipeline;
  try {
    ahead->Thread = std::thread([&p, this] { p.RunPipelineReadAhead(FStream); });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: the nodes are parsed here, as they come
  }
  FAhead = std::move(ahead);
  return true;
}

bool ThxXmlReader::ReadAheadNode()
{
  Ahead& ahead = *FAhead;
  for (;;) {
    if (ahead.Ended) {
      FNode = Node();
      return false;
    }
    if (!ahead.Batch) {
      ahead.Batch = ahead.Pipeline.TakeFull();
      ahead.Next = 0;
    }
    Parser::Batch& batch = *ahead.Batch;
    if (ahead.Next < batch.Nodes.size()) {
      // The node's values point into the batch, which stays until the node after its last.
      Parser::Unpack(FNode, batch.Nodes[ahead.Next++], batch);
      return true;
    }
    if (batch.Last) {
      ahead.Ended = true;
      FNode = Node();
      if (batch.Error) std::rethrow_exception(std::exchange(batch.Error, nullptr));
      return false;
    }
    ahead.Pipeline.Recycle(std::exchange(ahead.Batch, nullptr));
  }
}

bool ThxXmlReader::Fill()
{
  Parser& p = *FParser;
  if (p.Streaming()) throw EhxXMLError(QStringLiteral("The XML reader cannot move while it is visiting"));
  if (FHead == FCount) FHead = FCount = 0;  // every slot is free again
  while (FHead == FCount && p.ParseNext(FStream)) {
  }
  return FHead < FCount;
}

bool ThxXmlReader::Read()
{
  if (FAhead) return ReadAheadNode();
  if (!FReadStarted) {
    FReadStarted = true;
    if (FReadAhead && FNode.Type == xntNone && StartReadAhead()) return ReadAheadNode();
  }
  if (!Fill()) {
    FNode = Node();
    return false;
  }
  // The slot takes the previous node's buffers for reuse.
  std::swap(FNode, FQueue[FHead++]);
  return true;
}

void ThxXmlReader::ReadAll(const std::function<void(ThxXmlReader& AReader)>& AVisit)
{
  Parser& p = *FParser;
  if (p.Streaming() || p.Done || FHead != FCount || FNode.Type != xntNone)
    throw EhxXMLError(QStringLiteral("The XML reader has already been read"));
  if (FStream.Remaining() >= kThreadedReadSize && ReadAllThreaded(AVisit)) return;
  p.Visit = &AVisit;
  try {
    while (p.ParseNext(FStream)) {
    }
  } catch (...) {
    p.Visit = nullptr;
    FNode = Node();
    throw;
  }
  p.Visit = nullptr;
  FNode = Node();
}

bool ThxXmlReader::ReadAllThreaded(const std::function<void(ThxXmlReader& AReader)>& AVisit)
{
  Parser& p = *FParser;
  Parser::Pipeline pipeline;
  p.Pipe = &pipeline;
  // Whatever happens on this side, the parser thread is stopped and joined before the pipeline
  // goes.
  struct Join {
    Parser& P;
    Parser::Pipeline& Pipeline;
    std::thread Thread, Decoder;
    ~Join()
    {
      Pipeline.Abort();
      if (Thread.joinable()) Thread.join();
      if (Decoder.joinable()) Decoder.join();
      P.Pipe = nullptr;
    }
  } join{p, pipeline, {}, {}};
  // Texts to be decoded ahead are decoded on a third thread, the parser having enough to do.
  if (p.DecodeTextsAhead) {
    try {
      join.Decoder = std::thread([&pipeline, &p] { pipeline.RunDecoder(p); });
      pipeline.Decoding = true;
    } catch (const std::system_error&) {
      // the parser thread decodes them
    }
  }
  try {
    join.Thread = std::thread([&p, this] { p.RunPipelineReadAhead(FStream); });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: nothing is parsed yet, and the caller parses here
  }
  try {
    for (;;) {
      Parser::Batch* batch = pipeline.TakeFull();
      for (const Parser::PackedNode& node : batch->Nodes) {
        Parser::Unpack(FNode, node, *batch);
        AVisit(*this);
      }
      if (batch->Last) {
        if (batch->Error) std::rethrow_exception(batch->Error);
        break;
      }
      pipeline.Recycle(batch);
    }
  } catch (...) {
    FNode = Node();
    throw;
  }
  FNode = Node();
  return true;
}

void ThxXmlReader::SetKeepSpaceOnlyText(bool AValue)
{
  FParser->KeepSpaceOnlyText = AValue;
}

void ThxXmlReader::SetKeepSpaceOnlyTextIn(const QByteArray& ALocalName)
{
  FParser->KeepSpaceOnlyTextIn = ALocalName.toStdString();
}

void ThxXmlReader::SetKeepSpaceOnlyTextWithin(const QList<QByteArray>& ALocalNames)
{
  FParser->KeepSpaceOnlyTextWithin.clear();
  for (const QByteArray& name : ALocalNames) FParser->KeepSpaceOnlyTextWithin.push_back(name.toStdString());
}

void ThxXmlReader::SetDecodeTextsAhead(bool AValue)
{
  FParser->DecodeTextsAhead = AValue;
}

void ThxXmlReader::SetReadNumbersAhead(bool AValue)
{
  FParser->ReadNumbersAhead = AValue;
}

const ThxXmlReader::NodeAttribute& ThxXmlReader::Attribute(int AIndex) const
{
  if (AIndex < 0 || AIndex >= FNode.AttributeCount) throw EhxXMLError(QStringLiteral("Attribute index %1 out of bounds").arg(AIndex));
  return FNode.Attributes[std::size_t(AIndex)];
}

const QString& ThxXmlReader::AttributeValue(int AIndex) const
{
  const NodeAttribute& attribute = Attribute(AIndex);
  if (!attribute.Decoded) {
    const QByteArrayView bytes = attribute.Bytes();
    AssignUtf8(attribute.Text, bytes.data(), bytes.size());
    attribute.Decoded = true;
  }
  return attribute.Text;
}

const QString& ThxXmlReader::ActualValue() const
{
  if (FNode.Type != xntText) return FNoText;
  if (!FNode.TextDecoded) {
    const QByteArrayView bytes = ActualValueUtf8();
    AssignUtf8(FNode.Text, bytes.data(), bytes.size());
    FNode.TextDecoded = true;
  }
  return FNode.Text;
}

QByteArrayView ThxXmlReader::LocalNameUtf8() const
{
  if (FNode.Type == xntText) return QByteArrayView();
  return QByteArrayView(FNode.Name.Utf8()).sliced(FNode.Name.LocalStart());
}

bool ThxXmlReader::TryGetAttributeUtf8(QByteArrayView AName, QByteArrayView& AValue) const
{
  for (int i = 0; i < FNode.AttributeCount; ++i) {
    const NodeAttribute& attribute = FNode.Attributes[std::size_t(i)];
    const QByteArray& name = attribute.Name.Utf8();
    if (name.size() != AName.size()) continue;
    qsizetype k = 0;  // names are short: a loop beats a call
    while (k < name.size() && name.constData()[k] == AName.data()[k]) ++k;
    if (k == name.size()) {
      AValue = attribute.Bytes();
      return true;
    }
  }
  return false;
}

QStringView ThxXmlReader::Prefix() const
{
  const QString& name = Name();
  const qsizetype colon = name.indexOf(u':');
  return colon < 0 ? QStringView() : QStringView(name).left(colon);
}

QStringView ThxXmlReader::LocalName() const
{
  const QString& name = Name();
  const qsizetype colon = name.indexOf(u':');
  return QStringView(name).mid(colon + 1);
}

bool ThxXmlReader::TryGetAttributeView(QStringView AName, QStringView& AValue) const
{
  for (int i = 0; i < FNode.AttributeCount; ++i)
    if (FNode.Attributes[std::size_t(i)].Name.Text() == AName) {
      AValue = AttributeValue(i);
      return true;
    }
  return false;
}

bool ThxXmlReader::TryGetAttribute(QStringView AName, QString& AValue) const
{
  QStringView value;
  if (!TryGetAttributeView(AName, value)) return false;
  AValue = value.toString();
  return true;
}

bool ThxXmlReader::TryGetAttribute(QStringView APrefix, QStringView ALocalName, QStringView, QString& AValue) const
{
  if (APrefix.isEmpty()) return TryGetAttribute(ALocalName, AValue);
  for (int i = 0; i < FNode.AttributeCount; ++i) {
    const QString& name = FNode.Attributes[std::size_t(i)].Name.Text();
    if (name.size() == APrefix.size() + 1 + ALocalName.size() && name.startsWith(APrefix) && name[APrefix.size()] == u':' &&
        name.endsWith(ALocalName)) {
      AValue = AttributeValue(i);
      return true;
    }
  }
  return false;
}

QString ThxXmlReader::GetAttribute(QStringView AName) const
{
  QString value;
  TryGetAttribute(AName, value);
  return value;
}

QString ThxXmlReader::GetAttribute(QStringView APrefix, QStringView ALocalName, QStringView ANamespaceURI) const
{
  QString value;
  TryGetAttribute(APrefix, ALocalName, ANamespaceURI, value);
  return value;
}

int ThxXmlReader::GetAttributeAsInteger(QStringView AName, int ADefault) const
{
  QStringView text;
  int value;
  return TryGetAttributeView(AName, text) && ThxXMLHelper::TryStrToInt(text, value) ? value : ADefault;
}

bool ThxXmlReader::GetAttributeAsBoolean(QStringView AName, bool ADefault) const
{
  QStringView text;
  if (!TryGetAttributeView(AName, text)) return ADefault;
  int value;
  if (ThxXMLHelper::TryStrToInt(text, value)) return value != 0;
  return XmlTrimmed(text).compare(u"true", Qt::CaseInsensitive) == 0;
}

ThxXMLDefaultBoolean ThxXmlReader::GetAttributeAsDefaultBoolean(QStringView AName) const
{
  QStringView text;
  if (!TryGetAttributeView(AName, text)) return xdbDefault;
  return GetAttributeAsBoolean(AName) ? xdbTrue : xdbFalse;
}

double ThxXmlReader::GetAttributeAsFloat(QStringView AName, double ADefault) const
{
  QStringView text;
  double value;
  return TryGetAttributeView(AName, text) && ThxXMLHelper::TryStrToFloat(text, value) ? value : ADefault;
}

QString ThxXmlReader::ReadElementText()
{
  if (FNode.Type != xntElement) throw EhxXMLError(QStringLiteral("The XML reader is not on an element"));
  if (FNode.Empty) return QString();
  const int depth = FNode.Depth;
  const bool preserve = FNode.Preserve;
  QString text;
  while (Read()) {
    if (FNode.Type == xntText) text += ActualValue();
    else if (FNode.Type == xntEndElement && FNode.Depth == depth) break;
  }
  return preserve ? text : XmlTrimmed(text).toString();
}

void ThxXmlReader::Skip()
{
  if (FNode.Type != xntElement || FNode.Empty) return;
  const int depth = FNode.Depth;
  while (Read())
    if (FNode.Type == xntEndElement && FNode.Depth == depth) break;
}

// ---------------------------------------------------------------------------------------------
// Node handlers

void ThxXMLNodeHandlers::Add(const QString& AName, CreateFunc AFunc)
{
  FItems.insert_or_assign(AName, std::move(AFunc));
}

void ThxXMLNodeHandlers::Add(const QString& APrefix, const QString& ALocalName, CreateFunc AFunc)
{
  Add(APrefix.isEmpty() ? ALocalName : APrefix + u':' + ALocalName, std::move(AFunc));
}

void ThxXMLNodeHandlers::AddText(const QString& AName, TextProc AProc, bool ARaw)
{
  Add(AName, CreateFunc([AProc = std::move(AProc), ARaw](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
        return new ThxXMLTextNodeHandler(AParent, AProc, ARaw);
      }));
}

ThxXMLNodeHandler* ThxXMLNodeHandlers::CreateHandler(ThxXMLNodeHandler* AParent, ThxXmlReader& AReader) const
{
  auto it = FItems.find(AReader.Name());
  if (it == FItems.end() && !AReader.Prefix().isEmpty()) it = FItems.find(AReader.LocalName().toString());
  return it == FItems.end() ? nullptr : it->second(AParent, AReader);
}

ThxXMLNodeHandler::~ThxXMLNodeHandler() = default;

void ThxXMLNodeHandler::Release()
{
  if (--FRefCount == 0) delete this;
}

void ThxXMLNodeHandler::Destroy()
{
  if (FRefCount > 0) throw EhxXMLError(QStringLiteral("You cannot destroy the Handler that has references!"));
  delete this;
}

ThxXMLNodeHandlers& ThxXMLNodeHandler::Handlers()
{
  if (!FHandlers) FHandlers = std::make_unique<ThxXMLNodeHandlers>();
  return *FHandlers;
}

ThxXMLNodeHandler* ThxXMLNodeHandler::CreateHandler(ThxXmlReader& AReader)
{
  return FHandlers ? FHandlers->CreateHandler(this, AReader) : nullptr;
}

void ThxXMLNodeHandlerStack::Push(ThxXMLNodeHandler* AHandler)
{
  if (!AHandler) throw EhxXMLError(QStringLiteral("No handler to push"));
  // The stack grows by the vector's own steps; a push that cannot grow it takes no reference.
  FItems.push_back(AHandler);
  AHandler->AddRef();
}

ThxXMLNodeHandler* ThxXMLNodeHandlerStack::Peek() const
{
  if (FItems.empty()) throw EhxXMLError(QStringLiteral("Stack is empty"));
  return FItems.back();
}

void ThxXMLNodeHandlerStack::Pop()
{
  if (FItems.empty()) throw EhxXMLError(QStringLiteral("Stack is empty"));
  ThxXMLNodeHandler* handler = FItems.back();
  FItems.pop_back();
  handler->Release();
}

void ThxXMLNodeHandlerStack::Clear()
{
  while (!FItems.empty()) {
    ThxXMLNodeHandler* handler = FItems.back();
    FItems.pop_back();
    handler->Release();
  }
}

// ---------------------------------------------------------------------------------------------
// ThxXMLDocumentHandler

ThxXMLDocumentHandler::ThxXMLDocumentHandler(hxStream& AStream) : FStream(AStream), FRoot(new ThxXMLNodeHandler()) {}

ThxXMLDocumentHandler::ThxXMLDocumentHandler(std::unique_ptr<hxStream> AStream)
  : FOwnedStream(std::move(AStream)),
    FStream(FOwnedStream ? *FOwnedStream : throw EhxXMLError(QStringLiteral("No stream to read XML from"))),
    FRoot(new ThxXMLNodeHandler())
{
}

ThxXMLDocumentHandler::~ThxXMLDocumentHandler() = default;

ThxXMLNodeHandlers& ThxXMLDocumentHandler::Handlers()
{
  return FRoot->Handlers();
}

void ThxXMLDocumentHandler::Run()
{
  ThxXmlReader reader(FStream);
  reader.SetDecodeTextsAhead(FDecodeTextsAhead);
  reader.SetReadNumbersAhead(FReadNumbersAhead);
  reader.SetKeepSpaceOnlyText(FKeepSpaceOnlyText);
  reader.SetKeepSpaceOnlyTextIn(FKeepSpaceOnlyTextIn);
  reader.SetKeepSpaceOnlyTextWithin(FKeepSpaceOnlyTextWithin);
  reader.SetStartPosition(FStartLine, FStartColumn);
  ThxXMLNodeHandlerStack stack;
  stack.Push(FRoot.Get());
  int skipped = 0;  // open elements of a skipped subtree
  const bool skipRoot = FSkipRootElement;
  // Every node goes to the handlers as soon as it is parsed.
  reader.ReadAll([&](ThxXmlReader& AReader) {
    const bool root = skipRoot && AReader.Depth() == 0;
    switch (AReader.NodeType()) {
      case xntElement: {
        if (skipped > 0) {
          if (!AReader.IsEmptyElement()) ++skipped;
          break;
        }
        if (root) break;
        ThxXMLNodeHandler* child = stack.Peek()->CreateHandler(AReader);
        if (!child) {
          if (!AReader.IsEmptyElement()) skipped = 1;
          break;
        }
        stack.Push(child);
        child->OnAttributes(AReader);
        if (AReader.IsEmptyElement()) {
          child->OnEnd();
          stack.Pop();
        }
        break;
      }
      case xntEndElement:
        if (skipped > 0) {
          --skipped;
          break;
        }
        if (root) break;
        stack.Peek()->OnEnd();
        stack.Pop();
        break;
      case xntText:
        if (skipped == 0) stack.Peek()->OnText(AReader);
        break;
      case xntNone:
        break;
    }
  });
}
