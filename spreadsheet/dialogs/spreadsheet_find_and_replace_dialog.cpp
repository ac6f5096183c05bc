/*
 * Keeps one modeless find-and-replace window that the spreadsheet controls share, with a Find tab,
 * a Replace tab and a list of found cells below them. A button runs its command through
 * RunCommand; the command copies the inputs into a TSearch, walks cells with Scan or
 * CollectMatches, and then selects, lists or changes what matched. The found cells are held as
 * sheet, row and column in FFoundReferences, which the list model reads through ResultText
 * whenever the view asks. Execute makes a control the current one and registers the form as its
 * listener; DataChanged and SpreadSheetDestroying then remove references to sheets and controls
 * that go away. Code that changes FFoundReferences has to tell the model afterwards, and the
 * stored sheet pointers must not outlive their sheets.
 */
#include "spreadsheet/dialogs/spreadsheet_find_and_replace_dialog.h"

#include "platform/core/hx_exception.h"
#include "platform/core/resource_strings.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/dialogs/spreadsheet_dialog_helpers.h"
#include "spreadsheet/dialogs/spreadsheet_dialogs_texts.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QAbstractTableModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// Formulas whose new text would not be a formula are left as they were; the result says so.
const hxResourceString shxFindAndReplaceDialogFormulasNotReplaced{
  "shxFindAndReplaceDialogFormulasNotReplaced", QStringLiteral("%d formula(s) were left unchanged: the new text is no valid formula.")};


// Puts the number in place of each "%d" in the translated text; with 3, the text above begins "3
// formula(s) were left unchanged". A text without "%d" comes back as it is.
QString Format(const hxResourceString& AText, int ACount)
{
  return Text(AText).replace(QStringLiteral("%d"), QString::number(ACount));
}

// The one shared form, or null. The destructor and SpreadSheetDestroying clear it, and the next
// request to open the dialog then makes a new form.
ThxSpreadSheetFindAndReplaceDialogForm* GInstance = nullptr;

// The values of these three enums are combo box indexes, so their order must stay that of the
// addItems calls in LoadTranslation; CurrentSearch compares currentIndex() with them.
enum { WithinSheet, WithinSpreadsheet };
enum { ByRows, ByColumns };
enum { LookInFormulas, LookInValues };

using TNameIndex = std::map<std::tuple<const void*, int, int>, QString>;

// The names that stand for one cell, by the engine's reading of their references (the last name
// of a cell wins).
TNameIndex MakeNameIndex(ThxCustomSpreadSheet* ASpreadSheet)
{
  // The key is sheet, row, column, in that order; ResultText has to build its lookup key the same
  // way.
  TNameIndex result;
  ThxSpreadSheetDefinedNames& names = ASpreadSheet->DefinedNames();
  for (int i = 0; i < names.Count(); ++i) {
    ThxSpreadSheetDefinedName* name = names.GetName(i);
    TRect area;
    ThxSpreadSheetCustomView* view = nullptr;
    if (!name || name->Hidden() || !name->IsCellReference(area, view) || !view) continue;
    // Only areas of a single cell get in: a name over columns 2 to 4 has Left 2 and Right 4 and is
    // passed over, as no single line could carry it.
    if (area.Left != area.Right || area.Top != area.Bottom) continue;
    result[{view, area.Top, area.Left}] = name->Caption();
  }
  return result;
}

}  // namespace

// A read-only view of the form's FFoundReferences that stores no rows or texts of its own. After
// the vector changes its length Reset is needed; Refresh will do when only the shown texts may
// differ.
class ThxSpreadSheetFindAndReplaceDialogForm::TResultsModel : public QAbstractTableModel {
public:
  explicit TResultsModel(ThxSpreadSheetFindAndReplaceDialogForm* AForm) : FForm(AForm) {}
  // A valid parent has no rows, which makes the tree view a flat list.
  int rowCount(const QModelIndex& AParent) const override { return AParent.isValid() ? 0 : int(FForm->FFoundReferences.size()); }
  int columnCount(const QModelIndex& AParent) const override { return AParent.isValid() ? 0 : 5; }
  QVariant data(const QModelIndex& AIndex, int ARole) const override
  {
    // The cast turns a negative row into a huge one, so this single comparison refuses rows on
    // both sides of the range.
    if (ARole != Qt::DisplayRole || !AIndex.isValid() || std::size_t(AIndex.row()) >= FForm->FFoundReferences.size()) return {};
    return FForm->ResultText(FForm->FFoundReferences[std::size_t(AIndex.row())], AIndex.column());
  }
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override
  {
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole || ASection < 0 || ASection >= 5) return {};
    static const hxResourceString* captions[] = {&shxFindAndReplaceDialogColumnSheetCaption, &shxFindAndReplaceDialogColumnNameCaption,
                                                 &shxFindAndReplaceDialogColumnCellCaption, &shxFindAndReplaceDialogColumnValueCaption,
                                                 &shxFindAndReplaceDialogColumnFormulaCaption};
    return Text(*captions[ASection]);
  }
  // Makes the view drop its current line and selection and read everything anew, so a caller that
  // wants a current line sets it afterwards, as FindAll does.
  void Reset()
  {
    beginResetModel();
    endResetModel();
  }
  void Refresh()
  {
    // An empty list has no index (0, 0) to name in the signal. Otherwise the range runs from the
    // first line to the last over columns 0 to 4.
    if (!FForm->FFoundReferences.empty()) emit dataChanged(index(0, 0), index(rowCount({}) - 1, 4));
  }

private:
  ThxSpreadSheetFindAndReplaceDialogForm* FForm;
};

// A copy of the inputs taken once per command, so a whole run over many cells uses the same
// options whatever happens to the controls meanwhile.
struct ThxSpreadSheetFindAndReplaceDialogForm::TSearch {
  QString What;
  QString Replacement;
  bool MatchCase = false;
  bool EntireCell = false;
  bool ByColumns = false;
  bool Values = false;
  bool WholeWorkbook = false;

  Qt::CaseSensitivity Case() const { return MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive; }

  // The formula text of a formula, the value as text otherwise; the shown text for Values.
  QString CellText(ThxSpreadSheetCell* ACell) const
  {
    if (Values) return ACell->DisplayText();
    if (ThxSpreadSheetFormula* formula = ACell->AsFormula()) return formula->AsText();
    return ACell->AsString();
  }

  bool Matches(ThxSpreadSheetCell* ACell) const
  {
    // Callers may pass the result of a cell lookup straight in: a missing cell simply does not
    // match.
    if (!ACell) return false;
    const QString text = CellText(ACell);
    if (EntireCell) return text.compare(What, Case()) == 0;
    // An empty string is contained in every text, so without this test an empty search would hit
    // every cell. With EntireCell on, an empty search is allowed and matches the cells whose text
    // is empty.
    return !What.isEmpty() && text.contains(What, Case());
  }
};

// ---------------------------------------------------------------------------------------------
// The form

ThxSpreadSheetFindAndReplaceDialogForm::ThxSpreadSheetFindAndReplaceDialogForm() : QDialog(nullptr)
{
  setObjectName(QStringLiteral("ThxSpreadSheetFindAndReplaceDialogForm"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setModal(false);
  // Closing only hides the form. GInstance stays valid and the inputs and their histories are
  // still there at the next opening.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  // The order of the tabs matters: index 0 is Find and index 1 is Replace in PageChanged,
  // PrepareSearch, Execute and LoadTranslation.
  pcMain->addTab(CreatePage(false), QString());
  pcMain->addTab(CreatePage(true), QString());
  layout->addWidget(pcMain);

  auto* buttons = new QHBoxLayout;
  btnReplaceAll = new QPushButton(this);
  btnReplace = new QPushButton(this);
  btnFindAll = new QPushButton(this);
  btnFindNext = new QPushButton(this);
  btnClose = new QPushButton(this);
  // Makes Enter in an input field run FindNext.
  btnFindNext->setDefault(true);
  btnFindNext->setAutoDefault(true);
  buttons->addWidget(btnReplaceAll);
  buttons->addWidget(btnReplace);
  buttons->addStretch();
  for (QPushButton* button : {btnFindAll, btnFindNext, btnClose}) buttons->addWidget(button);
  layout->addLayout(buttons);

  FResults = std::make_unique<TResultsModel>(this);
  mcFindAllResults = new QTreeView(this);
  mcFindAllResults->setObjectName(QStringLiteral("mcFindAllResults"));
  mcFindAllResults->setModel(FResults.get());
  mcFindAllResults->setRootIsDecorated(false);
  mcFindAllResults->setUniformRowHeights(true);
  mcFindAllResults->setSelectionBehavior(QAbstractItemView::SelectRows);
  mcFindAllResults->header()->setSectionsClickable(true);
  mcFindAllResults->header()->setSortIndicatorShown(false);
  layout->addWidget(mcFindAllResults, 1);
  lbFoundCellsInfo = new QLabel(this);
  layout->addWidget(lbFoundCellsInfo);
  ShowResults(false);

  // The four commands go through RunCommand so that their exceptions end as a message and do not
  // escape into Qt's event handling.
  connect(btnFindNext, &QPushButton::clicked, this, [this] { RunCommand(&ThxSpreadSheetFindAndReplaceDialogForm::FindNext); });
  connect(btnFindAll, &QPushButton::clicked, this, [this] { RunCommand(&ThxSpreadSheetFindAndReplaceDialogForm::FindAll); });
  connect(btnReplace, &QPushButton::clicked, this, [this] { RunCommand(&ThxSpreadSheetFindAndReplaceDialogForm::Replace); });
  connect(btnReplaceAll, &QPushButton::clicked, this, [this] { RunCommand(&ThxSpreadSheetFindAndReplaceDialogForm::ReplaceAll); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
  // Connected only now because adding the first tab already changes the current index, and
  // PageChanged needs the buttons and inputs to exist.
  connect(pcMain, &QTabWidget::currentChanged, this, [this](int AIndex) { PageChanged(AIndex); });
  connect(btnOptionsFind, &QPushButton::clicked, this, [this] { ToggleOptions(); });
  connect(btnOptionsReplace, &QPushButton::clicked, this, [this] { ToggleOptions(); });
  // Clicking a header sorts by that column (a second click turns the order); clicking a line shows its cell.
  // Clicking a header sorts by that column (a second click turns the order); clicking a line shows its cell.
  connect(mcFindAllResults->header(), &QHeaderView::sectionClicked, this, [this](int AColumn) {
    QHeaderView* header = mcFindAllResults->header();
    const bool again = header->isSortIndicatorShown() && header->sortIndicatorSection() == AColumn;
    const Qt::SortOrder order = again && header->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    header->setSortIndicatorShown(true);
    header->setSortIndicator(AColumn, order);
    SortResults(AColumn, order);
  });
  connect(mcFindAllResults, &QTreeView::clicked, this, [this](const QModelIndex& AIndex) {
    const std::size_t row = std::size_t(AIndex.row());
    if (row < FFoundReferences.size())
      ShowCell(FFoundReferences[row].Sheet, FFoundReferences[row].RowIndex, FFoundReferences[row].ColumnIndex);
  });

  // The two pages show the same options.
  auto mirrorText = [this](QComboBox* AFrom, QComboBox* ATo) {
    connect(AFrom, &QComboBox::editTextChanged, this, [this, ATo](const QString& AText) {
      // Setting the other box fires its own editTextChanged, which would come back here. The flag
      // ends that echo, and the comparison avoids a needless write that would move the cursor.
      if (FSynchronizing || ATo->currentText() == AText) return;
      FSynchronizing = true;
      ATo->setEditText(AText);
      FSynchronizing = false;
    });
  };
  mirrorText(cmbWhatFind, cmbWhatReplace);
  mirrorText(cmbWhatReplace, cmbWhatFind);
  auto mirrorIndex = [this](QComboBox* AFrom, QComboBox* ATo) {
    // No flag is needed here: a combo box signals an index only when it really changes, so the
    // echo stops after one round. The same holds for the check boxes below. The look-in boxes are
    // left out, as their lists differ: the Replace page offers formulas only.
    connect(AFrom, &QComboBox::currentIndexChanged, this, [ATo](int AIndex) { ATo->setCurrentIndex(AIndex); });
  };
  mirrorIndex(cmbWithinRangeFind, cmbWithinRangeReplace);
  mirrorIndex(cmbWithinRangeReplace, cmbWithinRangeFind);
  mirrorIndex(cmbSearchModeFind, cmbSearchModeReplace);
  mirrorIndex(cmbSearchModeReplace, cmbSearchModeFind);
  auto mirrorCheck = [this](QCheckBox* AFrom, QCheckBox* ATo) {
    connect(AFrom, &QCheckBox::toggled, this, [ATo](bool AOn) { ATo->setChecked(AOn); });
  };
  mirrorCheck(chkMatchCaseFind, chkMatchCaseReplace);
  mirrorCheck(chkMatchCaseReplace, chkMatchCaseFind);
  mirrorCheck(chkEntireCellFind, chkEntireCellReplace);
  mirrorCheck(chkEntireCellReplace, chkEntireCellFind);

  // The captions come first because SetOptionsVisible writes the texts LoadTranslation stores for
  // the options buttons. The resize follows the hiding, so that the height fits the short form.
  LoadTranslation();
  SetOptionsVisible(false);
  resize(514, sizeHint().height());
  // Page 0 is already current and sends no signal, so the replace buttons are hidden by this
  // direct call.
  PageChanged(0);
}

ThxSpreadSheetFindAndReplaceDialogForm::~ThxSpreadSheetFindAndReplaceDialogForm()
{
  // The model is a member and is destroyed before the child widgets are, so the view has to let go
  // of it first.
  mcFindAllResults->setModel(nullptr);
  // Controls destroyed earlier took themselves off this list in SpreadSheetDestroying, so the
  // pointers left here belong to controls that still exist.
  for (ThxCustomSpreadSheet* spreadSheet : FSpreadSheets) spreadSheet->RemoveListener(this);
  // The variable may already point to a newer form: SpreadSheetDestroying clears it and leaves the
  // deletion for later, and another form can be made in between.
  if (GInstance == this) GInstance = nullptr;
}

ThxSpreadSheetFindAndReplaceDialogForm* ThxSpreadSheetFindAndReplaceDialogForm::Instance() { return GInstance; }

// Builds one tab and stores its controls in the members of the Find or the Replace page. Captions
// stay empty until LoadTranslation finds the labels by their object names, so a name changed here
// must be changed there and in SetOptionsVisible too.
QWidget* ThxSpreadSheetFindAndReplaceDialogForm::CreatePage(bool AReplace)
{
  auto* page = new QWidget(this);
  page->setObjectName(AReplace ? QStringLiteral("tsReplace") : QStringLiteral("tsFind"));
  auto* grid = new QGridLayout(page);
  auto makeCombo = [page](const char* AName, bool AEditable) {
    auto* combo = new QComboBox(page);
    combo->setObjectName(QString::fromLatin1(AName));
    combo->setEditable(AEditable);
    if (AEditable) {
      combo->setInsertPolicy(QComboBox::NoInsert);
      // The history is a list to pick from: typing "1" must search for "1", not for "10.00".
      combo->setCompleter(nullptr);
      combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    return combo;
  };
  auto addRow = [grid, page](int ARow, QWidget* AControl, const char* ALabelName) {
    auto* label = new QLabel(page);
    label->setObjectName(QString::fromLatin1(ALabelName));
    // The buddy is more than a keyboard aid: SetOptionsVisible reaches the control through its
    // label to hide both together.
    label->setBuddy(AControl);
    grid->addWidget(label, ARow, 0);
    grid->addWidget(AControl, ARow, 1, 1, 2);
  };
  QComboBox* what = makeCombo(AReplace ? "cmbWhatReplace" : "cmbWhatFind", true);
  addRow(0, what, "lbWhat");
  // The replacement field takes row 1 on the Replace page and moves the rest down by one; "within"
  // is at row 1 on Find and at row 2 on Replace.
  int row = 1;
  if (AReplace) {
    cmbWithReplace = makeCombo("cmbWithReplace", true);
    addRow(row++, cmbWithReplace, "lbWith");
  }
  QComboBox* within = makeCombo(AReplace ? "cmbWithinRangeReplace" : "cmbWithinRangeFind", false);
  QComboBox* search = makeCombo(AReplace ? "cmbSearchModeReplace" : "cmbSearchModeFind", false);
  QComboBox* lookIn = makeCombo(AReplace ? "cmbLookInReplace" : "cmbLookInFind", false);
  auto* matchCase = new QCheckBox(page);
  matchCase->setObjectName(AReplace ? QStringLiteral("chkMatchCaseReplace") : QStringLiteral("chkMatchCaseFind"));
  auto* entireCell = new QCheckBox(page);
  entireCell->setObjectName(AReplace ? QStringLiteral("chkEntireCellReplace") : QStringLiteral("chkEntireCellFind"));
  addRow(row++, within, "lbWithin");
  addRow(row++, search, "lbSearch");
  addRow(row++, lookIn, "lbLookIn");
  grid->addWidget(matchCase, row++, 0, 1, 3);
  grid->addWidget(entireCell, row++, 0, 1, 3);
  auto* options = new QPushButton(page);
  options->setObjectName(AReplace ? QStringLiteral("btnOptionsReplace") : QStringLiteral("btnOptionsFind"));
  // In a dialog, a focused auto-default button takes Enter for itself; this keeps Enter with the
  // default button.
  options->setAutoDefault(false);
  grid->addWidget(options, row++, 2, Qt::AlignRight);
  // The empty row after the last control takes the spare height, so the rows stay together at the
  // top when options are hidden or the window grows.
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(1, 1);
  (AReplace ? cmbWhatReplace : cmbWhatFind) = what;
  (AReplace ? cmbWithinRangeReplace : cmbWithinRangeFind) = within;
  (AReplace ? cmbSearchModeReplace : cmbSearchModeFind) = search;
  (AReplace ? cmbLookInReplace : cmbLookInFind) = lookIn;
  (AReplace ? chkMatchCaseReplace : chkMatchCaseFind) = matchCase;
  (AReplace ? chkEntireCellReplace : chkEntireCellFind) = entireCell;
  (AReplace ? btnOptionsReplace : btnOptionsFind) = options;
  return page;
}

// Sets every text of the form. Refilling the option boxes puts them back on their first entry, so
// a later call would also reset those choices. It needs both pages and FResults to exist.
void ThxSpreadSheetFindAndReplaceDialogForm::LoadTranslation()
{
  setWindowTitle(Text(shxFindAndReplaceDialogCaption));
  pcMain->setTabText(0, Text(shxFindAndReplaceDialogFindTabCaption));
  pcMain->setTabText(1, Text(shxFindAndReplaceDialogReplaceTabCaption));
  // Both pages use the same label names, so each search starts at its own page and not at the
  // form.
  for (QWidget* page : {pcMain->widget(0), pcMain->widget(1)}) {
    page->findChild<QLabel*>(QStringLiteral("lbWhat"))->setText(Text(shxFindAndReplaceDialogFindWhat));
    page->findChild<QLabel*>(QStringLiteral("lbWithin"))->setText(Text(shxFindAndReplaceDialogWithinRange));
    page->findChild<QLabel*>(QStringLiteral("lbSearch"))->setText(Text(shxFindAndReplaceDialogSearchMode));
    page->findChild<QLabel*>(QStringLiteral("lbLookIn"))->setText(Text(shxFindAndReplaceDialogLookIn));
  }
  pcMain->widget(1)->findChild<QLabel*>(QStringLiteral("lbWith"))->setText(Text(shxFindAndReplaceDialogReplaceWith));
  for (QComboBox* box : {cmbWithinRangeFind, cmbWithinRangeReplace}) {
    box->clear();
    box->addItems({Text(shxFindAndReplaceDialogWithinRangeSheet), Text(shxFindAndReplaceDialogWithinRangeSpreadsheet)});
  }
  for (QComboBox* box : {cmbSearchModeFind, cmbSearchModeReplace}) {
    box->clear();
    box->addItems({Text(shxFindAndReplaceDialogSearchModeByRows), Text(shxFindAndReplaceDialogSearchModeByColumns)});
  }
  cmbLookInFind->clear();
  cmbLookInFind->addItems({Text(shxFindAndReplaceDialogLookInFormulas), Text(shxFindAndReplaceDialogLookInValues)});
  cmbLookInReplace->clear();
  cmbLookInReplace->addItem(Text(shxFindAndReplaceDialogLookInFormulas));
  for (QCheckBox* box : {chkMatchCaseFind, chkMatchCaseReplace}) box->setText(Text(shxFindAndReplaceDialogMatchCase));
  for (QCheckBox* box : {chkEntireCellFind, chkEntireCellReplace}) box->setText(Text(shxFindAndReplaceDialogMatchEntireCell));
  FMoreOptionsCaption = Text(shxFindAndReplaceDialogMoreOptions);
  FLessOptionsCaption = Text(shxFindAndReplaceDialogLessOptions);
  btnReplaceAll->setText(Text(shxFindAndReplaceDialogButtonReplaceAll));
  btnReplace->setText(Text(shxFindAndReplaceDialogButtonReplace));
  btnFindAll->setText(Text(shxFindAndReplaceDialogButtonFindAll));
  btnFindNext->setText(Text(shxFindAndReplaceDialogButtonFindNext));
  btnClose->setText(Text(shxFindAndReplaceDialogButtonClose));
  // The model makes its header texts on request; this signal only tells the view to ask again.
  FResults->headerDataChanged(Qt::Horizontal, 0, 4);
}

void ThxSpreadSheetFindAndReplaceDialogForm::SetOptionsVisible(bool AValue)
{
  FOptionsVisible = AValue;
  for (int i = 0; i < 2; ++i) {
    QWidget* page = pcMain->widget(i);
    for (const char* name : {"lbWithin", "lbSearch", "lbLookIn"}) {
      auto* label = page->findChild<QLabel*>(QString::fromLatin1(name));
      label->setVisible(AValue);
      label->buddy()->setVisible(AValue);
    }
  }
  for (QCheckBox* box : {chkMatchCaseFind, chkMatchCaseReplace, chkEntireCellFind, chkEntireCellReplace}) box->setVisible(AValue);
  for (QPushButton* button : {btnOptionsFind, btnOptionsReplace}) button->setText(AValue ? FLessOptionsCaption : FMoreOptionsCaption);
}

void ThxSpreadSheetFindAndReplaceDialogForm::ToggleOptions() { SetOptionsVisible(!FOptionsVisible); }

void ThxSpreadSheetFindAndReplaceDialogForm::PageChanged(int AIndex)
{
  const bool replace = AIndex == 1;
  btnReplace->setVisible(replace);
  btnReplaceAll->setVisible(replace);
  // On the Replace page the focus goes to the replacement if there is already something to search
  // for, otherwise to the search text.
  QComboBox* focus = replace && !cmbWhatReplace->currentText().isEmpty() ? cmbWithReplace : replace ? cmbWhatReplace : cmbWhatFind;
  focus->setFocus();
  // Puts the cursor behind the text without selecting it, so typing adds to the text.
  if (focus->lineEdit()) focus->lineEdit()->end(false);
}

// Opens the form for a control, or moves it over from another one. A page index other than 1 opens
// Find.
void ThxSpreadSheetFindAndReplaceDialogForm::Execute(ThxCustomSpreadSheet* ASpreadSheet, int APageIndex)
{
  if (!ASpreadSheet) return;
  if (std::find(FSpreadSheets.begin(), FSpreadSheets.end(), ASpreadSheet) == FSpreadSheets.end()) FSpreadSheets.push_back(ASpreadSheet);
  // The old lines belong to the other control's sheets, while ResultText and ShowCell work with
  // FSpreadSheet, so they must go before the control changes.
  if (FSpreadSheet != ASpreadSheet) ClearResults();
  FSpreadSheet = ASpreadSheet;
  // Every control that used the dialog tells it of its end; only the current one of its data.
  ASpreadSheet->AddListener(this);
  pcMain->setCurrentIndex(APageIndex == 1 ? 1 : 0);
  // Called directly because setting the page that is already current sends no signal, and the
  // focus should be placed at each opening.
  PageChanged(pcMain->currentIndex());
  show();
  raise();
  activateWindow();
}

// Empties and hides the list. The control stays in FSpreadSheet and the form stays its listener,
// but with no lines left DataChanged returns at once.
void ThxSpreadSheetFindAndReplaceDialogForm::StopServing()
{
  ClearResults();
  ShowResults(false);
}

void ThxSpreadSheetFindAndReplaceDialogForm::closeEvent(QCloseEvent* AEvent)
{
  StopServing();
  QDialog::closeEvent(AEvent);
}

// Escape arrives here. One closing may pass through both this method and closeEvent; the second
// StopServing finds nothing left to clear.
void ThxSpreadSheetFindAndReplaceDialogForm::reject()
{
  StopServing();
  QDialog::reject();
}

// Runs a button's command and shows an EhxException as a warning over the form. Replace and
// ReplaceAll count on this when they throw for a protected sheet. An EhxAbort ends the command
// without a message.
void ThxSpreadSheetFindAndReplaceDialogForm::RunCommand(void (ThxSpreadSheetFindAndReplaceDialogForm::*ACommand)())
{
  try {
    (this->*ACommand)();
  } catch (const EhxAbort&) {
  } catch (const EhxException& AError) {
    hxSpreadSheetDialogMessages().Warning(this, AError.Message());
  }
}

// ---------------------------------------------------------------------------------------------
// Searching

void ThxSpreadSheetFindAndReplaceDialogForm::AddToHistory(QComboBox* ABox, const QString& AText)
{
  if (AText.isEmpty()) return;
  // Runs backwards because removing an entry moves the later ones up. Case is ignored: searching
  // for "abc" removes an older "ABC" and puts "abc" on top.
  for (int i = ABox->count() - 1; i >= 0; --i)
    if (ABox->itemText(i).compare(AText, Qt::CaseInsensitive) == 0) ABox->removeItem(i);
  ABox->insertItem(0, AText);
  ABox->setCurrentIndex(0);
  // Removing and inserting entries can alter the edit field, so the text just used is written back
  // at the end.
  ABox->setEditText(AText);
}

// Must run before CurrentSearch: it settles the look-in choice that CurrentSearch reads and enters
// the search text in both histories.
void ThxSpreadSheetFindAndReplaceDialogForm::PrepareSearch()
{
  // The Replace page looks in formulas only.
  if (pcMain->currentIndex() == 1) cmbLookInFind->setCurrentIndex(LookInFormulas);
  // Taken as a copy before the histories change, since AddToHistory edits the box it is read from
  // and the mirroring carries that to the other page.
  const QString what = cmbWhatFind->currentText();
  AddToHistory(cmbWhatFind, what);
  AddToHistory(cmbWhatReplace, what);
}

// Reads the Find page's controls whichever page is open; the mirroring set up in the constructor
// keeps them equal to those of the Replace page.
ThxSpreadSheetFindAndReplaceDialogForm::TSearch ThxSpreadSheetFindAndReplaceDialogForm::CurrentSearch() const
{
  TSearch search;
  search.What = cmbWhatFind->currentText();
  search.Replacement = cmbWithReplace->currentText();
  search.MatchCase = chkMatchCaseFind->isChecked();
  search.EntireCell = chkEntireCellFind->isChecked();
  search.ByColumns = cmbSearchModeFind->currentIndex() == ByColumns;
  search.Values = cmbLookInFind->currentIndex() == LookInValues;
  search.WholeWorkbook = cmbWithinRangeFind->currentIndex() == WithinSpreadsheet;
  return search;
}

// Returns the first match after the given cell in search order, or null; the start cell itself is
// not tested and there is no wrapping round. A row of 0 with column -1 (by rows), or row -1 with
// column 0 (by columns), starts before the first cell.
ThxSpreadSheetCell* ThxSpreadSheetFindAndReplaceDialogForm::Scan(const TSearch& ASearch, ThxSpreadSheetTableView* ASheet, int ARow,
                                                                 int AColumn) const
{
  const TRect used = ASheet->Dimensions();
  if (used.Right < 0 || used.Bottom < 0) return nullptr;
  ThxSpreadSheetCell* found = nullptr;
  if (!ASearch.ByColumns) {
    auto test = [&](ThxSpreadSheetCell* ACell) {
      // Returning false ends the walk at the first match. That is the right one only as long as
      // ForEachCell visits the cells row by row, from left to right.
      if (ASearch.Matches(ACell)) found = ACell;
      return found == nullptr;
    };
    // The rest of the start row comes first, then the rows below. From row 4, column 2, in a sheet
    // used up to row 20 and column 9, this tests columns 3 to 9 of row 4 and then rows 5 to 20.
    if (ARow >= 0) ASheet->ForEachCell(TRect(AColumn + 1, ARow, used.Right, ARow), test);
    if (!found) ASheet->ForEachCell(TRect(0, std::max(ARow + 1, 0), used.Right, used.Bottom), test);
    return found;
  }
  // By columns: the first match in column order among the cells after the start.
  const int startColumn = std::max(AColumn, 0);
  ASheet->ForEachCell(TRect(startColumn, 0, used.Right, used.Bottom), [&](ThxSpreadSheetCell* ACell) {
    const int column = ACell->ColumnIndex();
    // In the start column, the cells down to and including the start row were already passed.
    if (column == AColumn && ACell->RowIndex() <= ARow) return true;
    // Keeps the smallest column, then the smallest row. With a match at row 9, column 3, a later
    // match at row 12, column 2 replaces it, as its column comes first. Cells behind the current
    // match are skipped before their text is made. The walk cannot stop early, since a later cell
    // may lie in an earlier column.
    if (found && (column > found->ColumnIndex() || (column == found->ColumnIndex() && ACell->RowIndex() > found->RowIndex())))
      return true;
    if (ASearch.Matches(ACell)) found = ACell;
    return true;
  });
  return found;
}

void ThxSpreadSheetFindAndReplaceDialogForm::CollectMatches(const TSearch& ASearch, ThxSpreadSheetTableView* ASheet,
                                                            std::vector<ThxSpreadSheetCell*>& AMatches) const
{
  // Where this sheet's part begins. An index survives the growth of the vector, and sorting only
  // from here on keeps the matches of several sheets in sheet order.
  const std::size_t first = AMatches.size();
  ASheet->ForEachCell([&](ThxSpreadSheetCell* ACell) {
    if (ASearch.Matches(ACell)) AMatches.push_back(ACell);
    return true;
  });
  if (ASearch.ByColumns)
    std::stable_sort(AMatches.begin() + std::ptrdiff_t(first), AMatches.end(),
                     [](ThxSpreadSheetCell* A, ThxSpreadSheetCell* B) { return A->ColumnIndex() < B->ColumnIndex(); });
}

void ThxSpreadSheetFindAndReplaceDialogForm::ShowCell(ThxSpreadSheetTableView* ASheet, int ARow, int AColumn)
{
  if (!ASheet || !FSpreadSheet) return;
  // The sheet is brought to the front before the cell is selected and scrolled into view on it.
  if (FSpreadSheet->ActiveSheet() != ASheet) FSpreadSheet->SetActiveSheet(ASheet);
  ASheet->Selection().SelectCell(ARow, AColumn);
  ASheet->MakeVisible(ARow, AColumn);
}

void ThxSpreadSheetFindAndReplaceDialogForm::FindNext()
{
  if (!FSpreadSheet) return;
  PrepareSearch();
  const TSearch search = CurrentSearch();
  ThxSpreadSheetTableView* sheet = FSpreadSheet->ActiveSheetAsTable();
  if (!sheet) return;
  // The start that lies before the first cell: row -1, column 0 by columns, and row 0, column -1
  // by rows.
  const int startRow = search.ByColumns ? -1 : 0;
  const int startColumn = search.ByColumns ? 0 : -1;
  ThxSpreadSheetCell* cell = Scan(search, sheet, sheet->Selection().FocusedRow(), sheet->Selection().FocusedColumn());
  // The following visible sheets from their starts, round to the sheet the search began on.
  for (ThxSpreadSheetTableView* next = search.WholeWorkbook && !cell ? sheet->GetNextSheet(true) : nullptr; next && next != sheet;
       next = next->GetNextSheet(true)) {
    cell = Scan(search, next, startRow, startColumn);
    if (cell) {
      sheet = next;
      break;
    }
  }
  // Last comes the first sheet again from its beginning. This covers the cells before the focused
  // one and that cell itself, so a sole match that is already focused is found again and gives no
  // warning.
  if (!cell) cell = Scan(search, sheet, startRow, startColumn);
  if (!cell) {
    hxSpreadSheetDialogMessages().Warning(this, Text(shxFindAndReplaceDialogFindMatchNotFound));
    return;
  }
  ShowCell(sheet, cell->RowIndex(), cell->ColumnIndex());
}

// ---------------------------------------------------------------------------------------------
// Find All and its lines

QString ThxSpreadSheetFindAndReplaceDialogForm::ResultText(const ThxFindAndReplaceDialogFoundReference& AReference, int AColumn) const
{
  // The sheet pointer is used unchecked; DataChanged and SpreadSheetDestroying have to remove
  // references to sheets that go away before a line is drawn.
  ThxSpreadSheetTableView* sheet = AReference.Sheet;
  switch (AColumn) {
    case 0: return sheet->Caption();
    case 1: {
      const auto name = FNames.find({sheet, AReference.RowIndex, AReference.ColumnIndex});
      return name == FNames.end() ? QString() : name->second;
    }
    case 2:
      return hxSpreadSheetCellReference(AReference.RowIndex, AReference.ColumnIndex, FSpreadSheet->OptionsView().R1C1Reference(), QString(),
                                        {croAbsoluteColumn, croAbsoluteRow});
    default: break;
  }
  ThxSpreadSheetCell* cell = sheet->GetCell(AReference.RowIndex, AReference.ColumnIndex);
  // The cell may have been removed since the search. Its line stays, with empty value and formula
  // columns.
  if (!cell) return QString();
  if (AColumn == 3) return cell->DisplayText();
  ThxSpreadSheetFormula* formula = cell->AsFormula();
  return formula ? formula->AsText() : QString();
}

void ThxSpreadSheetFindAndReplaceDialogForm::SortResults(int AColumn, Qt::SortOrder AOrder)
{
  // Each line's text is made once; equal texts keep their order.
  std::vector<std::pair<QString, ThxFindAndReplaceDialogFoundReference>> lines;
  lines.reserve(FFoundReferences.size());
  for (const ThxFindAndReplaceDialogFoundReference& reference : FFoundReferences) lines.emplace_back(ResultText(reference, AColumn), reference);
  std::stable_sort(lines.begin(), lines.end(), [AOrder](const auto& A, const auto& B) {
    // Every column is compared as text, values too, so "10" comes before "9".
    const int order = A.first.localeAwareCompare(B.first);
    // Descending asks for greater and does not negate "less": equal texts must answer false both
    // ways, or the sort would have no valid order.
    return AOrder == Qt::AscendingOrder ? order < 0 : order > 0;
  });
  for (std::size_t i = 0; i < lines.size(); ++i) FFoundReferences[i] = lines[i].second;
  FResults->Reset();
}

void ThxSpreadSheetFindAndReplaceDialogForm::ClearResults()
{
  // The vector is emptied before the Reset, so the view finds no rows when it reads again. The
  // sort mark goes too, as the next list comes in search order.
  FFoundReferences.clear();
  FNames.clear();
  mcFindAllResults->header()->setSortIndicatorShown(false);
  FResults->Reset();
  lbFoundCellsInfo->clear();
}

void ThxSpreadSheetFindAndReplaceDialogForm::ShowResults(bool AValue)
{
  // Asks whether the list would show if the form did, which also works while the form itself is
  // hidden. Leaving early keeps the window from growing with each further Find All.
  if (mcFindAllResults->isVisibleTo(this) == AValue) return;
  mcFindAllResults->setVisible(AValue);
  lbFoundCellsInfo->setVisible(AValue);
  // Showing the list makes the window half as high again, 300 becoming 450, or higher if the
  // layout wants more. Hiding it shrinks the window to its smallest height.
  if (AValue)
    resize(width(), std::max(height() + height() / 2, sizeHint().height()));
  else
    resize(width(), minimumSizeHint().height());
}

void ThxSpreadSheetFindAndReplaceDialogForm::FindAll()
{
  if (!FSpreadSheet) return;
  PrepareSearch();
  const TSearch search = CurrentSearch();
  ClearResults();
  std::vector<ThxSpreadSheetCell*> matches;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor brings the normal cursor back at the end of the block, also when the search
    // throws, and before a message is shown.
    struct TRestoreCursor {
      ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    if (search.WholeWorkbook) {
      for (int i = 0; i < FSpreadSheet->SheetCount(); ++i)
        if (auto* sheet = dynamic_cast<ThxSpreadSheetTableView*>(FSpreadSheet->Sheet(i))) CollectMatches(search, sheet, matches);
    } else if (ThxSpreadSheetTableView* sheet = FSpreadSheet->ActiveSheetAsTable()) {
      CollectMatches(search, sheet, matches);
    }
    FFoundReferences.reserve(matches.size());
    // Positions are kept and not cell pointers, because the list stays open while the user edits
    // and cells may disappear.
    for (ThxSpreadSheetCell* cell : matches) FFoundReferences.push_back({cell->View(), cell->RowIndex(), cell->ColumnIndex()});
    FNames = MakeNameIndex(FSpreadSheet);
    FResults->Reset();
  }
  lbFoundCellsInfo->setText(Format(shxFindAndReplaceDialogStatusBarCellsFound, int(FFoundReferences.size())));
  if (FFoundReferences.empty()) {
    hxSpreadSheetDialogMessages().Warning(this, Text(shxFindAndReplaceDialogFindMatchNotFound));
    return;
  }
  ShowResults(true);
  mcFindAllResults->resizeColumnToContents(4);
  mcFindAllResults->setCurrentIndex(FResults->index(0, 0));
  // Making a line current by code sends no clicked signal, so the first found cell is shown by
  // hand.
  const ThxFindAndReplaceDialogFoundReference& first = FFoundReferences.front();
  ShowCell(first.Sheet, first.RowIndex, first.ColumnIndex);
}

// ---------------------------------------------------------------------------------------------
// Replacing

bool ThxSpreadSheetFindAndReplaceDialogForm::ChangeCell(const TSearch& ASearch, ThxSpreadSheetCell* ACell)
{
  // Makes the new text, then writes it in the way that suits the cell's content. False means only
  // that a formula was refused; a text without an occurrence is no failure and returns true.
  ThxSpreadSheetFormula* formula = ACell->AsFormula();
  QString text = formula ? formula->AsText() : ACell->AsString();
  int count = 0;
  if (ASearch.EntireCell) {
    // The match was the whole text, so the replacement takes its place entirely and counts once.
    text = ASearch.Replacement;
    count = 1;
  } else if (!ASearch.What.isEmpty()) {
    for (qsizetype position = text.indexOf(ASearch.What, 0, ASearch.Case()); position >= 0;
         position = text.indexOf(ASearch.What, position, ASearch.Case())) {
      text.replace(position, ASearch.What.size(), ASearch.Replacement);
      // Moves past the inserted text so that it is not searched again. Replacing "a" by "aa" in
      // "banana" gives "baanaanaa" with a count of 3; without this step the loop would never end.
      position += ASearch.Replacement.size();
      ++count;
    }
  }
  if (count == 0) return true;
  ThxSpreadSheetTableView* sheet = ACell->View();
  const int row = ACell->RowIndex();
  const int column = ACell->ColumnIndex();
  if (formula) {
    // A formula stays a formula: a new text the engine does not read leaves it as it was.
    if (!sheet->CreateCellFormula(ACell, text)) {
      // The refused formula is counted for the closing message and leaves FReplacementCount as it
      // was.
      ++FFormulaFailures;
      return false;
    }
    hxSpreadSheetRecordCellChange(sheet, row, column);
    ACell->SetText(text, true);
  } else if (ACell->DataType() == cdtString) {
    // A text stays a text ("00123", "1-2" or "=x" become no number, date or formula).
    hxSpreadSheetRecordCellChange(sheet, row, column);
    // The change is recorded first, while the cell still holds its old text.
    ACell->SetAsString(text);
  } else {
    // Numbers, dates and the rest are entered again as typed.
    hxSpreadSheetRecordCellChange(sheet, row, column);
    ACell->SetText(text, true);
  }
  // Counts occurrences, not cells: the "banana" cell above adds 3.
  FReplacementCount += count;
  return true;
}

void ThxSpreadSheetFindAndReplaceDialogForm::ReplaceInSheet(const TSearch& ASearch, ThxSpreadSheetTableView* ASheet)
{
  std::vector<ThxSpreadSheetCell*> matches;
  // The matches are gathered before the first change, so the edits cannot disturb the walk and a
  // cell whose new text matches again is not taken twice.
  CollectMatches(ASearch, ASheet, matches);
  // Leaving here avoids opening a history action for a sheet on which nothing will change.
  if (matches.empty()) return;
  std::unique_ptr<ThxSpreadSheetHistoryActionScope> action;
  // One scope around the loop gathers the sheet's changes in a single action. If there is no
  // recording history the pointer stays empty and the cells are changed all the same.
  if (ThxSpreadSheetHistory* history = hxSpreadSheetRecordingHistory(ASheet))
    action = std::make_unique<ThxSpreadSheetHistoryActionScope>(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryReplaceAction>());
  for (ThxSpreadSheetCell* cell : matches) ChangeCell(ASearch, cell);
}

// Changes the focused cell only, and only if it matches; then it moves on with FindNext, so
// repeated clicks step through the matches.
void ThxSpreadSheetFindAndReplaceDialogForm::Replace()
{
  if (!FSpreadSheet) return;
  ThxSpreadSheetTableView* sheet = FSpreadSheet->ActiveSheetAsTable();
  if (!sheet) return;
  // Thrown before the histories or any cell are touched; RunCommand shows the message.
  if (sheet->OptionsProtection().Protected()) throw EhxSpreadSheetError(shxErrorCannotExecuteActionOnProtectedSheet);
  FReplacementCount = 0;
  FFormulaFailures = 0;
  PrepareSearch();
  AddToHistory(cmbWithReplace, cmbWithReplace->currentText());
  const TSearch search = CurrentSearch();
  const ThxSpreadSheetTableViewSelection& selection = sheet->Selection();
  ThxSpreadSheetCell* cell = sheet->GetCellConsideringMerge(selection.FocusedRow(), selection.FocusedColumn());
  if (!search.Matches(cell)) {
    hxSpreadSheetDialogMessages().Warning(this, Text(shxFindAndReplaceDialogReplaceMatchNotFound));
    return;
  }
  {
    // The block ends the update and the history action before the message and FindNext. The action
    // is declared later and so closes first, still within the update.
    ThxSpreadSheetUpdate update(*FSpreadSheet);
    std::unique_ptr<ThxSpreadSheetHistoryActionScope> action;
    if (ThxSpreadSheetHistory* history = hxSpreadSheetRecordingHistory(sheet))
      action = std::make_unique<ThxSpreadSheetHistoryActionScope>(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryReplaceAction>());
    ChangeCell(search, cell);
  }
  if (FFormulaFailures > 0) hxSpreadSheetDialogMessages().Warning(this, Format(shxFindAndReplaceDialogFormulasNotReplaced, FFormulaFailures));
  // Runs also after a refused formula, so the user gets past it. When no match is left, its
  // warning appears here.
  FindNext();
}

void ThxSpreadSheetFindAndReplaceDialogForm::ReplaceAll()
{
  if (!FSpreadSheet) return;
  // A table sheet has to be active even for a search of the whole workbook.
  ThxSpreadSheetTableView* active = FSpreadSheet->ActiveSheetAsTable();
  if (!active) return;
  PrepareSearch();
  AddToHistory(cmbWithReplace, cmbWithReplace->currentText());
  const TSearch search = CurrentSearch();
  // A protected sheet is an error only when it is the sole target. In a whole-workbook run
  // protected sheets are passed over and the others are changed.
  if (!search.WholeWorkbook && active->OptionsProtection().Protected())
    throw EhxSpreadSheetError(shxErrorCannotExecuteActionOnProtectedSheet);
  FReplacementCount = 0;
  FFormulaFailures = 0;
  {
    // One update spans all the sheets, and it is closed before the result is shown.
    ThxSpreadSheetUpdate update(*FSpreadSheet);
    if (search.WholeWorkbook) {
      for (int i = 0; i < FSpreadSheet->SheetCount(); ++i)
        if (auto* sheet = dynamic_cast<ThxSpreadSheetTableView*>(FSpreadSheet->Sheet(i)))
          if (!sheet->OptionsProtection().Protected()) ReplaceInSheet(search, sheet);
    } else {
      ReplaceInSheet(search, active);
    }
  }
  // If formulas matched but were all refused, this message would be wrong; the result below then
  // reports 0 replacements and the number of refusals.
  if (FReplacementCount == 0 && FFormulaFailures == 0) {
    hxSpreadSheetDialogMessages().Warning(this, Text(shxFindAndReplaceDialogReplaceMatchNotFound));
    return;
  }
  QString result = Format(shxFindAndReplaceDialogReplacementResult, FReplacementCount);
  if (FFormulaFailures > 0) result += QLatin1Char(' ') + Format(shxFindAndReplaceDialogFormulasNotReplaced, FFormulaFailures);
  hxSpreadSheetDialogMessages().Information(this, result);
}

// ---------------------------------------------------------------------------------------------
// Notifications

void ThxSpreadSheetFindAndReplaceDialogForm::DataChanged(ThxCustomSpreadSheet* Sender)
{
  if (Sender != FSpreadSheet || FFoundReferences.empty()) return;
  // Lines of sheets the control no longer has go; the others show their cells as they are now.
  const std::size_t before = FFoundReferences.size();
  // Compares the pointers only and never looks into AReference.Sheet, as that sheet may already be
  // deleted.
  std::erase_if(FFoundReferences, [this](const ThxFindAndReplaceDialogFoundReference& AReference) {
    for (int i = 0; i < FSpreadSheet->SheetCount(); ++i)
      if (FSpreadSheet->Sheet(i) == AReference.Sheet) return false;
    return true;
  });
  // The edit may have added, moved or removed names, so the index is built anew before the lines
  // are drawn. The cells are not searched again: a line stays even if its cell no longer matches.
  FNames = MakeNameIndex(FSpreadSheet);
  // A Reset costs the user the current line, so it is used only when lines were removed.
  if (FFoundReferences.size() != before)
    FResults->Reset();
  else
    FResults->Refresh();
}

void ThxSpreadSheetFindAndReplaceDialogForm::SpreadSheetDestroying(ThxCustomSpreadSheet* Sender)
{
  Sender->RemoveListener(this);
  std::erase(FSpreadSheets, Sender);
  // Calls into the sheets, so the control has to send this notice while its sheets still exist.
  std::erase_if(FFoundReferences, [Sender](const ThxFindAndReplaceDialogFoundReference& AReference) {
    return AReference.Sheet->SpreadSheet() == Sender;
  });
  FResults->Reset();
  if (FSpreadSheets.empty()) {
    // The last control is gone: so is the dialog (later, it may be inside one of its own calls).
    FSpreadSheet = nullptr;
    hide();
    // Cleared at once, because the form lives on until the event loop deletes it, and a dialog
    // opened meanwhile must be a new one.
    if (GInstance == this) GInstance = nullptr;
    deleteLater();
    return;
  }
  // Other controls still use the form, so it is only closed. Without a current control its
  // commands return at once until Execute names another.
  if (FSpreadSheet == Sender) {
    FSpreadSheet = nullptr;
    close();
  }
}

void hxSpreadSheetExecuteFindAndReplaceDialog(ThxCustomSpreadSheet* ASpreadSheet, int APageIndex)
{
  // The form has no parent widget. It lives until the last registered control is destroyed or
  // hxSpreadSheetFreeFindAndReplaceDialog is called.
  if (!GInstance) GInstance = new ThxSpreadSheetFindAndReplaceDialogForm();
  GInstance->Execute(ASpreadSheet, APageIndex);
}

// Calling it with no form, or twice, does no harm: deleting null has no effect, and the destructor
// clears GInstance.
void hxSpreadSheetFreeFindAndReplaceDialog() { delete GInstance; }
