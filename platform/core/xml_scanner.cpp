#include "platform/core/xml_scanner.h"

#include "platform/core/streams.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// A token is scanned again from its start whenever a read ends inside it: a longer one (a huge
// attribute value) is handed over rather than scanned over and over.
constexpr qsizetype kLongestToken = qsizetype(1) << 20;
// The duplicate check compares every attribute with those before it: a tag with more is
// handed over.
constexpr std::size_t kMostAttributes = 64;

// What each byte can be, looked up once per byte in the loops over names, values and text.
enum : unsigned char {
  kNameStart = 1,
  kNameChar = 2,
  kSpace = 4,   // XML white space
  kText = 8,    // text reported as it stands: ASCII but the controls other than tab and line feed, "<", "&", "]"
  kValue = 16,  // an attribute value's byte as it stands: ASCII but the controls, "<", "&" (and its quote)
};

constexpr std::array<unsigned char, 256> MakeClasses()
{
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    unsigned char k = 0;
    const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    if (start) k |= kNameStart | kNameChar;
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') k |= kNameChar;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') k |= kSpace;
    if (((c >= 0x20 && c < 0x80) || c == '\n' || c == '\t') && c != '<' && c != '&' && c != ']') k |= kText;
    if (c >= 0x20 && c < 0x80 && c != '<' && c != '&') k |= kValue;
    classes[std::size_t(c)] = k;
  }
  return classes;
}
constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

bool Is(char c, unsigned char AClass) { return (kClasses[static_cast<unsigned char>(c)] & AClass) != 0; }
bool IsNameStart(char c) { return Is(c, kNameStart); }
bool IsSpace(char c) { return Is(c, kSpace); }

// The end of the run of bytes of the class from AFrom on, before AEnd. (A loop of its own keeps
// the position in a register, not in the lambdas' captures.)
qsizetype RunEnd(const char* ABuffer, qsizetype AFrom, qsizetype AEnd, unsigned char AClass)
{
  const char* p = ABuffer + AFrom;
  const char* const end = ABuffer + AEnd;
  while (p < end && Is(*p, AClass)) ++p;
  return p - ABuffer;
}

// The length of the UTF-8 sequence at AText that stands for a character XML allows (U+FFFE and
// U+FFFF, surrogates, overlong forms and stray bytes are not), 0 when the buffer ends inside it, -1
// when it is not such a sequence.
int Utf8Length(const unsigned char* AText, const unsigned char* AEnd)
{
  const unsigned char c = AText[0];
  int n;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) n = 3, low = 0xA0;
  else if (c >= 0xE1 && c <= 0xEC) n = 3;
  else if (c == 0xED) n = 3, high = 0x9F;
  else if (c >= 0xEE && c <= 0xEF) n = 3;
  else if (c == 0xF0) n = 4, low = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else if (c == 0xF4) n = 4, high = 0x8F;
  else return -1;
  for (int i = 1; i < n; ++i) {
    if (AText + i >= AEnd) return 0;
    const unsigned char b = AText[i];
    if (i == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return -1;
  }
  if (c == 0xEF && AText[1] == 0xBF && AText[2] >= 0xBE) return -1;  // U+FFFE, U+FFFF
  return n;
}

// A reference at AText ("&...;"): its length, 0 when the buffer ends inside it, -1 when it is not
// one of the predefined entities or a character reference to a character XML allows. The
// character goes to AOut as UTF-8 (at most 4 bytes), its length to AOutSize.
int Reference(const char* AText, const char* AEnd, char* AOut, int& AOutSize)
{
  constexpr int kLongest = 12;  // "&#x0010FFFF;" and the like; longer ones hand over
  const char* semicolon = nullptr;
  for (const char* p = AText + 1; p < AEnd && p < AText + kLongest; ++p)
    if (*p == ';') {
      semicolon = p;
      break;
    }
  if (!semicolon) return AEnd - AText < kLongest ? 0 : -1;
  const qsizetype size = semicolon - AText - 1;
  const char* name = AText + 1;
  const auto is = [&](const char* AName) { return qsizetype(std::strlen(AName)) == size && std::memcmp(name, AName, std::size_t(size)) == 0; };
  char single = 0;
  if (is("lt")) single = '<';
  else if (is("gt")) single = '>';
  else if (is("amp")) single = '&';
  else if (is("apos")) single = '\'';
  else if (is("quot")) single = '"';
  if (single) {
    AOut[0] = single;
    AOutSize = 1;
    return int(size + 2);
  }
  if (size < 2 || name[0] != '#') return -1;
  unsigned code = 0;
  if (name[1] == 'x') {
    if (size < 3) return -1;
    for (qsizetype i = 2; i < size; ++i) {
      const char c = name[i];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return -1;
      code = code * 16 + unsigned(digit);
    }
  } else {
    for (qsizetype i = 1; i < size; ++i) {
      const char c = name[i];
      if (c < '0' || c > '9') return -1;
      code = code * 10 + unsigned(c - '0');
    }
  }
  // At most 9 digits: no overflow. The characters XML allows:
  const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                       (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
  if (!allowed) return -1;
  if (code < 0x80) {
    AOut[0] = char(code);
    AOutSize = 1;
  } else if (code < 0x800) {
    AOut[0] = char(0xC0 | (code >> 6));
    AOut[1] = char(0x80 | (code & 0x3F));
    AOutSize = 2;
  } else if (code < 0x10000) {
    AOut[0] = char(0xE0 | (code >> 12));
    AOut[1] = char(0x80 | ((code >> 6) & 0x3F));
    AOut[2] = char(0x80 | (code & 0x3F));
    AOutSize = 3;
  } else {
    AOut[0] = char(0xF0 | (code >> 18));
    AOut[1] = char(0x80 | ((code >> 12) & 0x3F));
    AOut[2] = char(0x80 | ((code >> 6) & 0x3F));
    AOut[3] = char(0x80 | (code & 0x3F));
    AOutSize = 4;
  }
  return int(size + 2);
}

}  // namespace

void hxXmlAppendScannedSpace(std::string& ATo, const char* AText, int ALength)
{
  for (int i = 0; i < ALength; ++i) {
    if (AText[i] != '\r') {
      ATo += AText[i];
      continue;
    }
    ATo += '\n';
    if (i + 1 < ALength && AText[i + 1] == '\n') ++i;
  }
}

bool ThxXmlScanner::Fill(hxStream& AStream)
{
  Consume(FPos);
  if (FPos > 0) {
    std::memmove(FBuffer.data(), FBuffer.data() + FPos, std::size_t(FEnd - FPos));
    FEnd -= FPos;
    FPos = 0;
    FCounted = 0;
  }
  if (qsizetype(FBuffer.size()) < FEnd + FChunkSize) FBuffer.resize(std::size_t(FEnd + FChunkSize));
  const qint64 n = AStream.Read(FBuffer.data() + FEnd, FChunkSize);
  if (n <= 0) return false;
  FEnd += qsizetype(n);
  return true;
}

void ThxXmlScanner::Consume(qsizetype AEnd)
{
  if (AEnd <= FCounted) return;
  const char* begin = FBuffer.data() + FCounted;
  const char* end = FBuffer.data() + AEnd;
  // A line ends with a line feed, a carriage return and a line feed, or a carriage return alone
  // (the scanner never stops between the two of a pair).
  const char* last = nullptr;
  for (const char* p = begin; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
    if (!p) break;
    ++FLine;
    last = p;
  }
  for (const char* p = begin; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, '\r', std::size_t(end - p)));
    if (!p) break;
    if (p + 1 < end && p[1] == '\n') continue;
    ++FLine;
    if (!last || p > last) last = p;
  }
  if (last) {
    FColumn = 0;
    begin = last + 1;
  }
  // A column is a character: every byte but the continuations of UTF-8 sequences.
  for (const char* p = begin; p < end; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++FColumn;
  FCounted = AEnd;
}

ThxXmlScanner::TStep ThxXmlScanner::Prolog(bool AAtEnd)
{
  // Nothing is reported before the root: on anything unusual the whole document is handed over.
  const char* b = FBuffer.data();
  qsizetype p = 0;
  // The first read holds the prolog of any document worth scanning: a prolog it does not hold
  // whole is handed over.
  if (FEnd < 256 && !AAtEnd) return tsMore;
  const auto has = [&](const char* AText) {
    const qsizetype n = qsizetype(std::strlen(AText));
    return p + n <= FEnd && std::memcmp(b + p, AText, std::size_t(n)) == 0;
  };
  const auto spaces = [&] {
    const qsizetype start = p;
    while (p < FEnd && IsSpace(b[p])) ++p;
    return p > start;
  };
  if (has("\xEF\xBB\xBF")) p += 3;
  if (has("<?xml")) {
    p += 5;
    // version, then optionally encoding (UTF-8) and standalone, in this order.
    const auto pseudo = [&](const char* AName, const char* const* AValues, bool ACaseless) {
      const qsizetype start = p;
      if (!spaces() || !has(AName)) {
        p = start;
        return false;
      }
      p += qsizetype(std::strlen(AName));
      spaces();
      if (p >= FEnd || b[p] != '=') return p = -1, false;
      ++p;
      spaces();
      if (p >= FEnd || (b[p] != '"' && b[p] != '\'')) return p = -1, false;
      const char quote = b[p++];
      const qsizetype value = p;
      while (p < FEnd && b[p] != quote) ++p;
      if (p >= FEnd) return p = -1, false;
      const qsizetype size = p - value;
      ++p;
      for (const char* const* v = AValues; *v; ++v)
        if (qsizetype(std::strlen(*v)) == size &&
            (ACaseless ? QByteArrayView(b + value, size).compare(QByteArrayView(*v), Qt::CaseInsensitive) == 0
                       : std::memcmp(b + value, *v, std::size_t(size)) == 0))
          return true;
      return p = -1, false;
    };
    static const char* const versions[] = {"1.0", nullptr};
    static const char* const encodings[] = {"utf-8", nullptr};
    static const char* const standalones[] = {"yes", "no", nullptr};
    if (!pseudo("version", versions, false)) return tsStop;
    if (!pseudo("encoding", encodings, true) && p < 0) return tsStop;
    if (!pseudo("standalone", standalones, false) && p < 0) return tsStop;
    spaces();
    if (!has("?>")) return tsStop;
    p += 2;
  }
  spaces();
  if (p + 1 >= FEnd || b[p] != '<' || !IsNameStart(b[p + 1])) return tsStop;
  FPos = p;
  FInProlog = false;
  return tsGo;
}

ThxXmlScanner::TStep ThxXmlScanner::Tag(ThxXmlScanSink& ASink, bool AAtEnd)
{
  const char* b = FBuffer.data();
  const TStep short_ = AAtEnd ? tsStop : tsMore;
  qsizetype p = FPos + 1;
  if (p >= FEnd) return short_;
  const auto name = [&] {
    const qsizetype start = p;
    p = RunEnd(b, p, FEnd, kNameChar);
    return p - start;
  };
  const auto spaces = [&] {
    const qsizetype start = p;
    p = RunEnd(b, p, FEnd, kSpace);
    return p > start;
  };

  if (b[p] == '/') {
    ++p;
    if (p >= FEnd) return short_;
    if (!IsNameStart(b[p]) || FOpen.empty()) return tsStop;
    const std::string& open = FOpen.back();
    const qsizetype openSize = qsizetype(open.size());
    if (p + openSize < FEnd && std::memcmp(open.data(), b + p, std::size_t(openSize)) == 0 && !Is(b[p + openSize], kNameChar)) {
      p += openSize;  // the open element's name, as nearly every end tag has it
    } else {
      const qsizetype start = p;
      const qsizetype size = name();
      if (p >= FEnd) return short_;
      if (size != openSize || std::memcmp(open.data(), b + start, std::size_t(size)) != 0) return tsStop;
    }
    spaces();
    if (p >= FEnd) return short_;
    if (b[p] != '>') return tsStop;
    ASink.ScanEnd(open.c_str());
    FOpen.pop_back();
    FPos = p + 1;
    if (FOpen.empty()) {
      if (!FContent) FRootEnded = true;
      else if (!ASink.ScanStopped()) FTopLevelEnd = FPos;
    }
    return tsGo;
  }
  if (!IsNameStart(b[p]) || FRootEnded) return tsStop;

  // The names and values go to FScratch one after the other, each ended by a NUL; FScratch only
  // grows, and used says how much of it this tag fills.
  std::size_t used = 0;
  const auto put = [&](const char* AText, std::size_t ACount) __attribute__((always_inline)) {
    if (used + ACount + 1 > FScratch.size()) [[unlikely]]
      FScratch.resize(std::max(FScratch.size() * 2, used + ACount + 256));
    char* const target = FScratch.data() + used;
    if (ACount <= 16)  // names and most values: no call
      for (std::size_t i = 0; i < ACount; ++i) target[i] = AText[i];
    else
      std::memcpy(target, AText, ACount);
    used += ACount;
  };
  const auto putChar = [&](char c) __attribute__((always_inline)) {
    if (used + 2 > FScratch.size()) [[unlikely]]
      FScratch.resize(std::max(FScratch.size() * 2, used + 256));
    FScratch[used++] = c;
  };
  FOffsets.clear();
  const qsizetype nameStart = p;
  const qsizetype nameSize = name();
  put(b + nameStart, std::size_t(nameSize));
  putChar('\0');
  FOffsets.push_back(0);
  bool empty = false;
  for (;;) {
    const bool spaced = spaces();
    if (p >= FEnd) return short_;
    if (b[p] == '>') {
      ++p;
      break;
    }
    if (b[p] == '/') {
      if (p + 1 >= FEnd) return short_;
      if (b[p + 1] != '>') return tsStop;
      p += 2;
      empty = true;
      break;
    }
    if (!spaced || !IsNameStart(b[p]) || FOffsets.size() > 2 * kMostAttributes) return tsStop;
    const qsizetype attributeStart = p;
    const qsizetype attributeSize = name();
    if (p >= FEnd) return short_;
    // A second attribute of the same name is a fault.
    for (std::size_t i = 1; i < FOffsets.size(); i += 2)  // a name's value starts after it and its NUL
      if (FOffsets[i + 1] - FOffsets[i] - 1 == attributeSize &&
          std::memcmp(FScratch.data() + FOffsets[i], b + attributeStart, std::size_t(attributeSize)) == 0)
        return tsStop;
    FOffsets.push_back(qsizetype(used));
    put(b + attributeStart, std::size_t(attributeSize));
    putChar('\0');
    spaces();
    if (p >= FEnd) return short_;
    if (b[p] != '=') return tsStop;
    ++p;
    spaces();
    if (p >= FEnd) return short_;
    if (b[p] != '"' && b[p] != '\'') return tsStop;
    const char quote = b[p++];
    FOffsets.push_back(qsizetype(used));
    for (;;) {
      const qsizetype run = p;
      {
        const char* q = b + p;
        const char* const end = b + FEnd;
        while (q < end && Is(*q, kValue) && *q != quote) ++q;
        p = q - b;
      }
      put(b + run, std::size_t(p - run));
      if (p >= FEnd) return short_;
      const char c = b[p];
      if (c == quote) {
        ++p;
        break;
      }
      if (c == '\t' || c == '\n') {  // attribute values have their white space as spaces
        putChar(' ');
        ++p;
      } else if (c == '\r') {  // a line break of two bytes is one space
        if (p + 1 >= FEnd) return short_;
        putChar(' ');
        p += b[p + 1] == '\n' ? 2 : 1;
      } else if (c == '&') {
        char out[4];
        int outSize = 0;
        const int n = Reference(b + p, b + FEnd, out, outSize);
        if (n == 0) return short_;
        if (n < 0) return tsStop;
        for (int i = 0; i < outSize; ++i) putChar(out[i]);  // one to four bytes
        p += n;
      } else if (static_cast<unsigned char>(c) >= 0x80) {
        const int n = Utf8Length(reinterpret_cast<const unsigned char*>(b + p), reinterpret_cast<const unsigned char*>(b + FEnd));
        if (n == 0) return short_;
        if (n < 0) return tsStop;
        put(b + p, std::size_t(n));
        p += n;
      } else {
        return tsStop;  // '<' or a control character
      }
    }
    putChar('\0');
  }
  FAttributes.clear();
  for (std::size_t i = 1; i < FOffsets.size(); ++i) FAttributes.push_back(FScratch.data() + FOffsets[i]);
  FAttributes.push_back(nullptr);
  const bool root = FOpen.empty();
  if (!empty) FOpen.emplace_back(b + nameStart, std::size_t(nameSize));
  else if (root && !FContent) FRootEnded = true;
  FPos = p;
  ASink.ScanStart(FScratch.data(), FAttributes.data(), empty);
  if (empty && root && FContent && !ASink.ScanStopped()) FTopLevelEnd = FPos;
  return tsGo;
}

ThxXmlScanner::TStep ThxXmlScanner::Text(ThxXmlScanSink& ASink, bool AAtEnd)
{
  const char* b = FBuffer.data();
  const TStep short_ = AAtEnd ? tsStop : tsMore;
  qsizetype p = FPos;
  if (FRootEnded) {  // after the root only white space, which is not reported
    while (p < FEnd && IsSpace(b[p]) && !(b[p] == '\r' && p + 1 == FEnd && !AAtEnd)) ++p;
    FPos = p;
    if (p + 1 == FEnd && b[p] == '\r') return tsMore;  // the line break goes whole
    return p < FEnd && b[p] != '<' ? tsStop : tsGo;
  }
  const auto report = [&] {
    if (p > FPos) ASink.ScanText(b + FPos, int(p - FPos));
    FPos = p;
  };
  // White space alone up to a tag goes whole, line breaks of either form in it (a document's
  // indentation).
  if (const qsizetype spaces = RunEnd(b, p, FEnd, kSpace); spaces > p && spaces < FEnd && b[spaces] == '<') {
    ASink.ScanSpace(b + p, int(spaces - p));
    FPos = spaces;
    return tsGo;
  }
  for (;;) {
    p = RunEnd(b, p, FEnd, kText);  // stops at a carriage return too
    if (p >= FEnd) {
      report();
      return tsGo;  // the loop reads more, or hands over at the end of the document
    }
    const char c = b[p];
    if (c == '<') {
      report();
      return tsGo;
    }
    if (c == ']') {
      // "]]>" is a fault: it is handed over whole.
      if (p + 2 >= FEnd) {
        report();
        return short_;
      }
      if (b[p + 1] == ']' && b[p + 2] == '>') {
        report();
        return tsStop;
      }
      ++p;
      continue;
    }
    if (c == '&') {
      char out[4];
      int outSize = 0;
      const int n = Reference(b + p, b + FEnd, out, outSize);
      if (n <= 0) {
        report();
        return n == 0 ? short_ : tsStop;
      }
      report();
      ASink.ScanText(out, outSize);
      if (ASink.ScanStopped()) return tsGo;
      p += n;
      FPos = p;
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x80) {
      const int n = Utf8Length(reinterpret_cast<const unsigned char*>(b + p), reinterpret_cast<const unsigned char*>(b + FEnd));
      if (n <= 0) {
        report();
        return n == 0 ? short_ : tsStop;
      }
      p += n;
      continue;
    }
    if (c == '\r') {  // a line break of either form is a line feed
      if (p + 1 >= FEnd) {
        report();
        return short_;
      }
      report();
      ASink.ScanText("\n", 1);
      if (ASink.ScanStopped()) return tsGo;
      p += b[p + 1] == '\n' ? 2 : 1;
      FPos = p;
      continue;
    }
    report();  // a control character
    return tsStop;
  }
}

bool ThxXmlScanner::Run(hxStream& AStream, ThxXmlScanSink& ASink)
{
  bool atEnd = !Fill(AStream);
  for (;;) {
    TStep step;
    if (FInProlog) step = Prolog(atEnd);
    else if (FPos == FEnd) step = atEnd ? (FRootEnded ? tsGo : tsStop) : tsMore;
    else if (FBuffer[std::size_t(FPos)] == '<') step = Tag(ASink, atEnd);
    else step = Text(ASink, atEnd);
    if (ASink.ScanStopped()) return false;
    if (step == tsGo) {
      if (atEnd && FPos == FEnd && FRootEnded) return true;
      continue;
    }
    if (step == tsMore && FEnd - FPos <= kLongestToken) {
      if (!Fill(AStream)) atEnd = true;
      continue;
    }
    return HandOver();
  }
}

bool ThxXmlScanner::RunContent(QByteArrayView AContent, ThxXmlScanSink& ASink)
{
  FContent = true;
  FInProlog = false;
  FRootEnded = false;
  FOpen.clear();
  FTopLevelEnd = 0;
  FBuffer.assign(AContent.begin(), AContent.end());
  FPos = 0;
  FEnd = AContent.size();
  FCounted = 0;
  while (FPos < FEnd) {
    // The whole content is at hand: a token it ends inside is a fault.
    const TStep step = FBuffer[std::size_t(FPos)] == '<' ? Tag(ASink, true) : Text(ASink, true);
    if (ASink.ScanStopped() || step != tsGo) return false;
  }
  return FOpen.empty();
}

bool ThxXmlScanner::HandOver()
{
  Consume(FPos);
  FReplay.clear();
  FReplayEvents = 0;
  if (FRootEnded) {
    FReplay = "<r/>";
    FReplayEvents = 2;
  } else {
    for (const std::string& name : FOpen) {
      FReplay += '<';
      FReplay += name;
      FReplay += '>';
    }
    FReplayEvents = int(FOpen.size());
  }
  return false;
}
