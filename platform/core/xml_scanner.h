// A scanner for the plain shape that large XML documents nearly always have: UTF-8, at most a
// simple declaration before the root, elements with ASCII names and quoted attributes, text with
// the predefined entities and character references. It reports what it reads the way expat
// reports it (line breaks as line feeds, attribute values with white space as spaces, references
// decoded) and checks what it reads as strictly; on anything else (a comment, a CDATA section, a
// processing instruction, a document type, a name outside ASCII, any fault) it
// stops before that token and hands the rest of the document over: the bytes it has not reported,
// start tags that put a parser in the same state (the open elements, or an ended root), and the
// line and column where the rest begins, so that expat goes on from there with the positions of
// its messages counted from the document's start.
#pragma once

#include <QByteArrayView>

#include <string>
#include <vector>

class hxStream;

class ThxXmlScanSink {
public:
  // AAttributes: names and values in turn, then nullptr (as expat gives them); valid during the call.
  virtual void ScanStart(const char* AName, const char** AAttributes, bool AEmpty) = 0;
  virtual void ScanEnd(const char* AName) = 0;
  virtual void ScanText(const char* AText, int ALength) = 0;
  // White space alone (spaces, tabs, line breaks) since the last tag or text reported, with a tag
  // next, for the sink to skip what it would drop. Unlike ScanText, the bytes may hold carriage
  // returns: a line break of either form ("\r\n" or a lone "\r") stands for a line feed.
  virtual void ScanSpace(const char* AText, int ALength) = 0;
  // Whether the sink has stopped the scan (a failure to be raised once the scanner has returned).
  virtual bool ScanStopped() const = 0;

protected:
  ~ThxXmlScanSink() = default;
};

// Appends white space ScanSpace reported, each line break as the line feed it stands for.
void hxXmlAppendScannedSpace(std::string& ATo, const char* AText, int ALength);

class ThxXmlScanner {
public:
  // The largest read of the stream.
  explicit ThxXmlScanner(int AChunkSize) : FChunkSize(AChunkSize) {}

  // Where the first byte scanned stands in a larger document (one-based line, zero-based column,
  // which may be negative for bytes put before it), so that Line and Column count from there.
  void SetStartPosition(qint64 ALine, qint64 AColumn)
  {
    FLine = ALine;
    FColumn = AColumn;
  }
  // Scans the stream from its position; true when it read the whole document, false when it
  // handed over (see Rest) or when the sink stopped it.
  bool Run(hxStream& AStream, ThxXmlScanSink& ASink);
  // Scans AContent as the content of an element (elements one after another, text and white
  // space between them, no prolog), as strictly as Run; true when it read all of it with every
  // element it opened closed. On false (anything Run would hand over, an end tag of an element
  // the content did not open, or the sink stopping the scan) LastTopLevelEnd says where the
  // elements reported whole end.
  bool RunContent(QByteArrayView AContent, ThxXmlScanSink& ASink);
  // The offset in the content just after the last element of its top level that was reported
  // whole (its end tag or empty-element tag included, the sink not stopped); 0 for none.
  qsizetype LastTopLevelEnd() const { return FTopLevelEnd; }

  // After a hand-over: the bytes read from the stream and not reported (the stream goes on after
  // them), the start tags to parse first without reporting them and how many elements they
  // report (starts and ends), and the one-based line and zero-based column (in characters) where
  // Rest begins. A hand-over at the very start has an empty replay.
  QByteArrayView Rest() const { return QByteArrayView(FBuffer.data() + FPos, FEnd - FPos); }
  const std::string& Replay() const { return FReplay; }
  int ReplayEvents() const { return FReplayEvents; }
  qint64 Line() const { return FLine; }
  qint64 Column() const { return FColumn; }
  // The characters of Replay (its names are ASCII, so its bytes).
  qint64 ReplayColumns() const { return qint64(FReplay.size()); }

private:
  enum TStep { tsGo, tsMore, tsStop };
  // Keeps the bytes not reported and reads more after them; false at the end of the stream.
  bool Fill(hxStream& AStream);
  // Counts the lines and columns of the bytes before AEnd.
  void Consume(qsizetype AEnd);
  TStep Prolog(bool AAtEnd);
  TStep Tag(ThxXmlScanSink& ASink, bool AAtEnd);
  TStep Text(ThxXmlScanSink& ASink, bool AAtEnd);
  bool HandOver();

  const int FChunkSize;
  std::vector<char> FBuffer;
  qsizetype FPos = 0;  // the first byte not reported
  qsizetype FEnd = 0;  // the end of what was read
  qsizetype FCounted = 0;  // bytes before it are in FLine and FColumn
  qint64 FLine = 1;
  qint64 FColumn = 0;
  bool FInProlog = true;
  bool FRootEnded = false;
  bool FContent = false;  // RunContent: no root, elements follow one another at the top level
  qsizetype FTopLevelEnd = 0;
  std::vector<std::string> FOpen;  // the open elements' names
  // A start tag's names and decoded values, NUL-terminated, and their offsets.
  std::string FScratch;
  std::vector<qsizetype> FOffsets;
  std::vector<const char*> FAttributes;
  std::string FReplay;
  int FReplayEvents = 0;
};
