#include "spreadsheet/formulas/formula_parallel_parse.h"

#include "platform/core/worker_threads.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_parser.h"
#include "spreadsheet/formulas/formula_shared_tokens.h"
#include "spreadsheet/formulas/function_registry.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t GDefaultTextsPerTask = 64;
std::size_t GTextsPerTask = GDefaultTextsPerTask;  // handed to a worker at a time
qint64 GTextsParsedOnWorkers = 0;
bool GRecognizeShapes = true;

// The shape of a formula's text as its anchor sees it, for texts filled down or copied: the text
// with every cell reference written as its distance from the anchor (an absolute part as it
// stands) and the length of its parts, so that two texts of one key parse to equal trees (the
// same tokens, contents and source positions). Only plain texts get a key: numbers, strings,
// operators, function calls and A1 cell references; anything that may read a sheet, a name, a
// whole row or column or depends on the case of its letters has none. The key is appended to AKey;
// what a text without one appended is for the caller to take back.
bool TextShapeKey(QStringView AText, const void* AView, int AAnchorRow, int AAnchorColumn, std::vector<char16_t>& AKey)
{
  const qsizetype count = AText.size();
  if (count < 2 || AText[0] != u'=') return false;
  const auto add = [&AKey](char16_t C) { AKey.push_back(C); };
  const auto addText = [&AKey](const char16_t* AFrom, qsizetype ALength) { AKey.insert(AKey.end(), AFrom, AFrom + ALength); };
  const quint64 view = quint64(quintptr(AView));
  for (int shift = 0; shift < 64; shift += 16) add(char16_t(view >> shift));
  const auto isUpper = [](char16_t C) { return C >= u'A' && C <= u'Z'; };
  const auto isDigit = [](char16_t C) { return C >= u'0' && C <= u'9'; };
  const auto isOperator = [](char16_t C) {
    switch (C) {
      case u'=': case u'+': case u'-': case u'*': case u'/': case u'^': case u'&': case u'<': case u'>': case u',': case u';':
      case u'(': case u')': case u'{': case u'}': case u'%': case u':': case u' ':
        return true;
      default:
        return false;
    }
  };
  const auto appendValue = [&](int AValue) {
    add(char16_t(quint32(AValue)));
    add(char16_t(quint32(AValue) >> 16));
  };
  const char16_t* text = AText.utf16();
  for (qsizetype i = 0; i < count;) {
    const char16_t c = text[i];
    if (c == u'"') {
      qsizetype j = i + 1;
      for (;; ++j) {
        if (j >= count) return false;
        if (text[j] == u'"') {
          if (j + 1 < count && text[j + 1] == u'"') {
            ++j;
            continue;
          }
          break;
        }
      }
      addText(text + i, j + 1 - i);
      i = j + 1;
      continue;
    }
    if (c == u'$' || isUpper(c)) {
      qsizetype j = i;
      while (j < count && (isUpper(text[j]) || isDigit(text[j]) || text[j] == u'$' || text[j] == u'.' || text[j] == u'_')) ++j;
      const char16_t next = j < count ? text[j] : u'\0';
      if (next == u'(') {
        // A function's name.
        const QStringView name(text + i, j - i);
        if (name.contains(u'$')) return false;
        addText(name.utf16(), name.size());
        i = j;
        continue;
      }
      if (next != u'\0' && (!isOperator(next) || next == u'(' || next == u'{')) return false;
      // A cell reference, whole: its column and its row.
      ThxSpreadSheetReference row, column;
      int start = 1;
      const QStringView reference(text + i, j - i);
      if (!ThxSpreadSheetReferenceParser::ParseA1(reference, start, int(reference.size()), row, column) ||
          start - 1 != reference.size() || row.IsAllItems() || column.IsAllItems())
        return false;
      int digits = 0;
      while (digits < reference.size() && isDigit(reference[reference.size() - 1 - digits].unicode())) ++digits;
      add(char16_t(1));
      add(char16_t((column.IsAbsolute() ? 1 : 0) | (row.IsAbsolute() ? 2 : 0) | (int(reference.size()) << 2) | (digits << 8)));
      appendValue(column.IsAbsolute() ? column.Offset() : column.Offset() - AAnchorColumn);
      appendValue(row.IsAbsolute() ? row.Offset() : row.Offset() - AAnchorRow);
      i = j;
      continue;
    }
    if (isDigit(c) || (c == u'.' && i + 1 < count && isDigit(text[i + 1]))) {
      // A number; next to ":" it may be a row.
      if (i > 0 && text[i - 1] == u':') return false;
      qsizetype j = i;
      while (j < count && (isDigit(text[j]) || text[j] == u'.')) ++j;
      if (j < count && (text[j] == u'E' || text[j] == u'e')) {
        qsizetype k = j + 1;
        if (k < count && (text[k] == u'+' || text[k] == u'-')) ++k;
        if (k >= count || !isDigit(text[k])) return false;
        while (k < count && isDigit(text[k])) ++k;
        j = k;
      }
      if (j < count && (!isOperator(text[j]) || text[j] == u':' || text[j] == u'(')) return false;
      addText(text + i, j - i);
      i = j;
      continue;
    }
    if (!isOperator(c)) return false;
    add(c);
    ++i;
  }
  return true;
}

// The texts of one key in a call: the first two are parsed, and when both give the same shared
// tree, the formulas of the others take that tree without a parse.
struct TTextShape {
  int First = -1;
  int Second = -1;
  ThxSpreadSheetSharedTokens* Shape = nullptr;  // the first one's; held by that formula
  bool Failed = false;
};

// The shared tree a parse left in AFormula, nullptr when it left anything else.
ThxSpreadSheetSharedTokens* ParsedShape(const ThxSpreadSheetCustomFormula& AFormula, ThxSpreadSheetFormulaParseOutcome AOutcome)
{
  if (AOutcome != fpoParsed || AFormula.ErrorCode() != ecNone || AFormula.ErrorIndex() != 0 || AFormula.IsArrayFormula()) return nullptr;
  return AFormula.SharedTokens();
}

// A parser that stands in for the model's where the text needs only the text and the settings. A
// text that asks for a sheet or an external workbook (whose links are counted) or a defined name
// marks ModelThreadOnly, gets nothing, and is read to its end as usual (a parse stopped midway
// would leave tokens behind); its tree is then thrown away.
class TWorkerParser : public ThxSpreadSheetFormulaParser {
public:
  explicit TWorkerParser(IhxSpreadSheetFormulaControllerHost* AHost) : ThxSpreadSheetFormulaParser(AHost), FHost(AHost)
  {
    FConcurrent = true;
  }
  bool ModelThreadOnly = false;

protected:
  // The texts are those of cell formulas, which take no default link.
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> CreateDefaultLink() override { return nullptr; }
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> CreateExternalLink(int, const QString&) override
  {
    ModelThreadOnly = true;
    return nullptr;
  }
  // Whether the workbook has the link is for the model's thread to tell.
  bool HasExternalLink(int) const override { return true; }
  // Every identifier of a workbook with names is looked up; looking up changes nothing, and only an
  // identifier that names one (or a name with a sheet before it) needs the model's thread.
  ThxSpreadSheetFormulaToken* TryCreateDefinedNameToken(const QString& AName, const QString&,
                                                        std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink>& ALink) override
  {
    ThxObject* view = Formula() ? Formula()->View() : nullptr;
    if (ALink || !FHost || (view && FHost->FindDefinedName(AName, view)) || FHost->FindDefinedName(AName, nullptr))
      ModelThreadOnly = true;
    return nullptr;
  }
  bool FindViewByName(const QString&, ThxObject*& AView) override
  {
    ModelThreadOnly = true;
    AView = nullptr;
    return false;
  }

private:
  IhxSpreadSheetFormulaControllerHost* FHost;  // not owned
};

// The formula a worker parses into: of the target's sheet and anchor, of no controller (nothing
// it does reaches the workbook).
class TScratchFormula : public ThxSpreadSheetCustomFormula {
public:
  TScratchFormula(ThxObject* AView, int ARow, int AColumn) : ThxSpreadSheetCustomFormula(nullptr, AView, ARow, AColumn) {}
};

struct TParsed {
  ThxSpreadSheetFormulaToken* Tree = nullptr;
  ThxSpreadSheetSharedTokens* Shape = nullptr;  // a known shape of the tree (then freed)
  ThxSpreadSheetFormulaErrorCode Error = ecNone;
  int ErrorIndex = 0;
  bool IsFormula = false;
  bool OnModelThread = false;  // parsed again in its turn
  int TextShape = -1;          // the entry of its key, when it has one
  bool Follows = false;        // a text of a key met twice before: not parsed
};

void ParseOnWorker(TWorkerParser& AParser, const ThxSpreadSheetSharedTokensCache& AShapes, const QString& AText,
                   const ThxSpreadSheetCustomFormula& ATarget, TParsed& AResult)
{
  TScratchFormula scratch(ATarget.View(), ATarget.AnchorRow(), ATarget.AnchorColumn());
  AParser.ModelThreadOnly = false;
  try {
    AResult.IsFormula = AParser.ParseFormula(AText, &scratch);
  } catch (...) {
    // A text nested too deep: the model's thread meets it as it would have.
    AResult.OnModelThread = true;
    return;
  }
  if (AParser.ModelThreadOnly) {
    AResult.OnModelThread = true;
    return;  // the scratch formula frees what was read
  }
  if (!AResult.IsFormula) return;
  AResult.Error = scratch.ErrorCode();
  AResult.ErrorIndex = scratch.ErrorIndex();
  if (AResult.Error != ecNone || AResult.ErrorIndex != 0) return;
  AResult.Tree = scratch.DetachTokens();
  AResult.Shape = AShapes.Find(AResult.Tree);
  if (AResult.Shape) {
    ThxSpreadSheetFormulaToken::DestroyTokens(AResult.Tree);
    AResult.Tree = nullptr;
  }
}

}  // namespace

void hxSpreadSheetParseFormulas(ThxSpreadSheetFormulaParserCache& ASerial, std::span<const QString> ATexts,
                                std::span<ThxSpreadSheetCustomFormula* const> AFormulas,
                                std::span<ThxSpreadSheetFormulaParseOutcome> AOutcomes)
{
  const std::size_t count = ATexts.size();
  ThxSpreadSheetCustomFormulaController* controller = count > 0 ? AFormulas[0]->Controller() : nullptr;
  IhxSpreadSheetFormulaControllerHost* host = controller ? controller->Host() : nullptr;
  std::vector<TParsed> parsed(count);
  const int workers = count >= 2 * GTextsPerTask && controller ? hxWorkerThreadCount() : 1;
  // The texts filled down: a key each, the first two of a key parsed, the others not.
  std::vector<TTextShape> textShapes;
  if (GRecognizeShapes && controller && !controller->FormatSettings().R1C1Reference()) {
    // The keys are written on the workers, a run of texts into each buffer, then looked up here in
    // the texts' order.
    constexpr std::size_t textsPerRun = 256;
    const std::size_t runs = (count + textsPerRun - 1) / textsPerRun;
    std::vector<std::vector<char16_t>> runKeys(runs);
    struct TKeySpan {
      quint32 Begin = 0;
      quint32 Length = 0;  // 0: the text has no key
    };
    std::vector<TKeySpan> spans(count);
    const auto writeKeys = [&](int ARun, int) {
      std::vector<char16_t>& chars = runKeys[std::size_t(ARun)];
      const std::size_t end = std::min(count, (std::size_t(ARun) + 1) * textsPerRun);
      for (std::size_t i = std::size_t(ARun) * textsPerRun; i < end; ++i) {
        const ThxSpreadSheetCustomFormula* target = AFormulas[i];
        if (target->Controller() != controller || !target->HasOwnerCell() || target->IsArrayFormula()) continue;
        const std::size_t begin = chars.size();
        if (!TextShapeKey(ATexts[i], target->View(), target->AnchorRow(), target->AnchorColumn(), chars)) {
          chars.resize(begin);
          continue;
        }
        spans[i] = {quint32(begin), quint32(chars.size() - begin)};
      }
    };
    if (workers > 1)
      hxRunTasks(int(runs), writeKeys);
    else
      for (std::size_t run = 0; run < runs; ++run) writeKeys(int(run), 0);
    QHash<QString, int> keys;
    for (std::size_t i = 0; i < count; ++i) {
      const TKeySpan& span = spans[i];
      if (span.Length == 0) continue;
      const QString key = QString::fromRawData(reinterpret_cast<const QChar*>(runKeys[i / textsPerRun].data() + span.Begin),
                                               qsizetype(span.Length));
      const auto it = keys.constFind(key);
      int entry;
      if (it == keys.constEnd()) {
        entry = int(textShapes.size());
        keys.insert(QString(key.constData(), key.size()), entry);
        textShapes.emplace_back();
      } else {
        entry = *it;
      }
      TTextShape& shape = textShapes[std::size_t(entry)];
      parsed[i].TextShape = entry;
      if (shape.First < 0)
        shape.First = int(i);
      else if (shape.Second < 0)
        shape.Second = int(i);
      else
        parsed[i].Follows = true;
    }
  }
  // Texts filled down leave few to parse: those are not worth waking the workers for.
  const std::size_t toParse = std::size_t(std::count_if(parsed.begin(), parsed.end(), [](const TParsed& P) { return !P.Follows; }));
  if (workers > 1 && toParse >= 2 * GTextsPerTask) {
    hxSpreadSheetGetFunctionsRepository().EnsureSorted();
    std::vector<std::unique_ptr<TWorkerParser>> parsers;
    for (int i = 0; i < workers; ++i) parsers.push_back(std::make_unique<TWorkerParser>(host));
    const ThxSpreadSheetSharedTokensCache& shapes = controller->SharedTokensCache();
    const auto parseOnWorkers = [&](std::size_t ACount, auto AIndex) {
      const int tasks = int((ACount + GTextsPerTask - 1) / GTextsPerTask);
      hxRunTasks(tasks, [&](int ATask, int AWorker) {
        const std::size_t end = std::min(ACount, std::size_t(ATask + 1) * GTextsPerTask);
        for (std::size_t k = std::size_t(ATask) * GTextsPerTask; k < end; ++k) {
          const std::size_t i = AIndex(k);
          const ThxSpreadSheetCustomFormula* target = AFormulas[i];
          if (parsed[i].Follows) continue;
          // Only registered formulas of this controller are cell formulas the worker may stand in for.
          if (target->Controller() != controller || !target->HasOwnerCell()) {
            parsed[i].OnModelThread = true;
            continue;
          }
          ParseOnWorker(*parsers[std::size_t(AWorker)], shapes, ATexts[i], *target, parsed[i]);
        }
      });
    };
    parseOnWorkers(count, [](std::size_t K) { return K; });
    // A key whose first two texts did not read as one error-free tree is no shape: its other
    // texts are read on the workers too.
    if (!textShapes.empty()) {
      for (TTextShape& shape : textShapes) {
        if (shape.Second < 0) continue;
        const TParsed& first = parsed[std::size_t(shape.First)];
        const TParsed& second = parsed[std::size_t(shape.Second)];
        const auto plain = [](const TParsed& P) { return !P.OnModelThread && P.IsFormula && P.Error == ecNone && P.ErrorIndex == 0; };
        const bool same = plain(first) && plain(second) &&
                          (first.Shape ? first.Shape == second.Shape
                                       : first.Tree && second.Tree && hxSpreadSheetSameTokens(first.Tree, second.Tree));
        if (!same) shape.Failed = true;
      }
      std::vector<std::size_t> again;
      for (std::size_t i = 0; i < count; ++i)
        if (parsed[i].Follows && textShapes[std::size_t(parsed[i].TextShape)].Failed) {
          parsed[i].Follows = false;
          again.push_back(i);
        }
      if (!again.empty()) parseOnWorkers(again.size(), [&](std::size_t K) { return again[K]; });
    }
    // Each formula holds its shape from now on: a shape the cache lets go of below stays alive.
    for (TParsed& P : parsed)
      if (P.Shape) P.Shape->AddRef();
  } else {
    for (TParsed& P : parsed) P.OnModelThread = true;
  }
  // What is not taken yet is freed when the loop below is left by an exception.
  std::size_t next = 0;
  struct TLeftOver {
    std::vector<TParsed>& Parsed;
    std::size_t& Next;
    ~TLeftOver()
    {
      for (std::size_t i = Next; i < Parsed.size(); ++i) {
        ThxSpreadSheetFormulaToken::DestroyTokens(Parsed[i].Tree);
        if (Parsed[i].Shape) Parsed[i].Shape->Release();
      }
    }
  } leftOver{parsed, next};
  for (; next < count; ++next) {
    const std::size_t i = next;
    TParsed& P = parsed[i];
    ThxSpreadSheetCustomFormula* formula = AFormulas[i];
    TTextShape* shape = P.TextShape >= 0 ? &textShapes[std::size_t(P.TextShape)] : nullptr;
    if (P.Follows && !shape->Failed && shape->Shape) {
      // Parsing the text would give this tree again.
      shape->Shape->AddRef();
      formula->TakeParse(ATexts[i], ecNone, 0, nullptr, shape->Shape);
      AOutcomes[i] = fpoParsed;
      ++GTextsParsedOnWorkers;
      continue;
    }
    // What a parse of one of the first two texts of a key left.
    const auto noteShape = [&] {
      if (!shape || (int(i) != shape->First && int(i) != shape->Second)) return;
      ThxSpreadSheetSharedTokens* tree = ParsedShape(*formula, AOutcomes[i]);
      if (int(i) == shape->First)
        shape->Shape = tree;
      if (!tree || tree != shape->Shape) shape->Failed = true;
    };
    if (!P.OnModelThread && !P.Follows) {
      ThxSpreadSheetFormulaToken* tree = std::exchange(P.Tree, nullptr);
      ThxSpreadSheetSharedTokens* shape = std::exchange(P.Shape, nullptr);
      if (P.IsFormula) formula->TakeParse(ATexts[i], P.Error, P.ErrorIndex, tree, shape);
      AOutcomes[i] = P.IsFormula ? fpoParsed : fpoNotFormula;
      ++GTextsParsedOnWorkers;
      noteShape();
      continue;
    }
    IhxSpreadSheetFormulaControllerHost* own = formula->Controller() ? formula->Controller()->Host() : nullptr;
    AOutcomes[i] = hxSpreadSheetParseOutcome([&] { return ASerial.ParseFormula(own, ATexts[i], formula); });
    noteShape();
  }
}

void hxSpreadSheetSetParallelParseTextsPerTask(int ACount) { GTextsPerTask = ACount > 0 ? std::size_t(ACount) : GDefaultTextsPerTask; }

qint64 hxSpreadSheetTextsParsedOnWorkers() { return GTextsParsedOnWorkers; }

void hxSpreadSheetSetRecognizeFormulaShapes(bool AValue) { GRecognizeShapes = AValue; }
