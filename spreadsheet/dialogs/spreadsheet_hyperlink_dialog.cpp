#include "spreadsheet/dialogs/spreadsheet_hyperlink_dialog.h"

#include "platform/core/resource_strings.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/dialogs/spreadsheet_dialog_helpers.h"
#include "spreadsheet/dialogs/spreadsheet_dialogs_texts.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString WebScheme = QStringLiteral("http://");
const QString WebHost = QStringLiteral("www.");
const QString MailScheme = QStringLiteral("mailto:");

enum { RoleSheetItem = Qt::UserRole, RoleNameItem };

// The one undo step of a link applied or removed.
class ThxSpreadSheetHistoryChangeHyperlinkAction : public ThxSpreadSheetHistoryAction {
public:
  using ThxSpreadSheetHistoryAction::ThxSpreadSheetHistoryAction;
  QString Description() const override { return hxCoreLoadLocalizedResString(shxActionChangeHyperlink); }
};

// Records the sheet's links and the cells of AArea before a link changes there; the scope closes the step.
std::unique_ptr<ThxSpreadSheetHistoryActionScope> RecordLinkChange(ThxSpreadSheetTableView* ASheet, const TRect& AArea)
{
  ThxSpreadSheetHistory* history = hxSpreadSheetRecordingHistory(ASheet);
  if (!history) return nullptr;
  auto action = std::make_unique<ThxSpreadSheetHistoryActionScope>(
    *history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangeHyperlinkAction>());
  history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeHyperlinksCommand>(ASheet));
  if (AArea.Left >= 0 && AArea.Top >= 0) {
    // The top-left cell takes the display text; it may not exist yet.
    hxSpreadSheetRecordCellChange(ASheet, AArea.Top, AArea.Left);
    hxSpreadSheetRecordCellsChange(ASheet, AArea);
  }
  return action;
}

}  // namespace

ThxSpreadSheetEditHyperlinkDialogForm::ThxSpreadSheetEditHyperlinkDialogForm(QWidget* AOwner) : QDialog(AOwner)
{
  setObjectName(QStringLiteral("ThxSpreadSheetEditHyperlinkDialogForm"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  layout->addLayout(body);

  auto* navigation = new QVBoxLayout;
  lbLinkTo = new QLabel(this);
  navigation->addWidget(lbLinkTo);
  auto makeItem = [this, navigation](const char* AName, ThxSpreadSheetHyperlinkValueType APage) {
    auto* item = new QToolButton(this);
    item->setObjectName(QString::fromLatin1(AName));
    item->setCheckable(true);
    item->setAutoRaise(true);
    item->setFixedWidth(125);
    item->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    item->setProperty("hxPage", int(APage));
    item->installEventFilter(this);
    navigation->addWidget(item);
    connect(item, &QToolButton::clicked, this, [this, APage] {
      if (APage != FActivePage) SetActivePage(APage);
      else UpdateOK();
    });
    return item;
  };
  pnFileOrWebPage = makeItem("pnFileOrWebPage", hvtFileOrWebPage);
  pnPlaceInDocument = makeItem("pnPlaceInDocument", hvtReference);
  pnEMail = makeItem("pnEMail", hvtEMail);
  navigation->addStretch();
  body->addLayout(navigation);

  auto* fields = new QGridLayout;
  int row = 0;
  auto addField = [&](QLabel*& ALabel, QWidget* AEditor) {
    ALabel = new QLabel(this);
    ALabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ALabel->setBuddy(AEditor);
    AEditor->setMinimumWidth(300);
    fields->addWidget(ALabel, row, 0);
    fields->addWidget(AEditor, row, 1);
    ++row;
  };
  auto makeEdit = [this](const char* AName) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(AName));
    return edit;
  };
  addField(lbTextToDisplay, edtTextToDisplay = makeEdit("edtTextToDisplay"));
  addField(lbScreenTip, edtScreenTip = makeEdit("edtScreenTip"));
  addField(lbAddress, edtAddress = makeEdit("edtAddress"));
  addField(lbEmail, edtEmail = makeEdit("edtEmail"));
  addField(lbSubject, edtSubject = makeEdit("edtSubject"));
  addField(lbCellRef, edtCellRef = makeEdit("edtCellRef"));
  tvDocumentPlace = new QTreeWidget(this);
  tvDocumentPlace->setObjectName(QStringLiteral("tvDocumentPlace"));
  tvDocumentPlace->setHeaderHidden(true);
  tvDocumentPlace->setFixedHeight(94);
  tvDocumentPlace->setEditTriggers(QAbstractItemView::NoEditTriggers);
  addField(lbDocumentPlace, tvDocumentPlace);
  edtCellRef->setText(QStringLiteral("A1"));
  // The ellipsis button of the address picks a file.
  QAction* browse = edtAddress->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  browse->setObjectName(QStringLiteral("actChooseFile"));
  connect(browse, &QAction::triggered, this, [this] {
    const QString fileName = QFileDialog::getOpenFileName(this);
    if (!fileName.isEmpty()) edtAddress->setText(fileName);
  });
  body->addLayout(fields, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnRemoveLink = new QPushButton(this);
  btnOK = new QPushButton(this);
  btnCancel = new QPushButton(this);
  btnRemoveLink->setObjectName(QStringLiteral("btnRemoveLink"));
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnOK->setDefault(true);
  for (QPushButton* button : {btnRemoveLink, btnOK, btnCancel}) {
    button->setFixedSize(85, 25);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(btnRemoveLink, &QPushButton::clicked, this, [this] { done(RemoveLinkResult); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  connect(edtSubject, &QLineEdit::textChanged, this, [this] { EditValueChanged(); });
  connect(edtCellRef, &QLineEdit::textChanged, this, [this] { EditValueChanged(); });
  connect(edtAddress, &QLineEdit::textChanged, this, [this] { AddressChanged(); });
  connect(edtEmail, &QLineEdit::textChanged, this, [this] { EmailChanged(); });
  connect(edtEmail, &QLineEdit::editingFinished, this, [this] { EmailChanged(); });
  connect(edtScreenTip, &QLineEdit::textChanged, this, [this](const QString& AText) {
    if (!FIsUpdating && FEditingHyperlink) FEditingHyperlink->SetScreenTip(AText);
  });
  connect(edtTextToDisplay, &QLineEdit::textChanged, this, [this](const QString& AText) {
    if (FIsUpdating || !FEditingHyperlink) return;
    FDisplayTextChanged = true;
    if (edtTextToDisplay->isEnabled()) FEditingHyperlink->SetDisplayText(AText);
  });
  connect(tvDocumentPlace, &QTreeWidget::currentItemChanged, this, [this] { DocumentPlaceChanged(); });
  LoadTranslation();
}

ThxSpreadSheetEditHyperlinkDialogForm::~ThxSpreadSheetEditHyperlinkDialogForm() = default;

std::unique_ptr<ThxSpreadSheetEditingHyperlink> ThxSpreadSheetEditHyperlinkDialogForm::CreateEditingHyperlink()
{
  return std::make_unique<ThxSpreadSheetEditingHyperlink>(&FSheet->Hyperlinks(), this);
}

ThxCustomSpreadSheet* ThxSpreadSheetEditHyperlinkDialogForm::SpreadSheet() const { return FSheet->SpreadSheet(); }

TRect ThxSpreadSheetEditHyperlinkDialogForm::Area() const { return FEditingHyperlink->Area(); }

ThxSpreadSheetCell* ThxSpreadSheetEditHyperlinkDialogForm::ActiveCell() const
{
  const TRect area = Area();
  return area.Left >= 0 && area.Top >= 0 ? FSheet->GetCell(area.Top, area.Left) : nullptr;
}

ThxSpreadSheetCell* ThxSpreadSheetEditHyperlinkDialogForm::SelectedCell() const
{
  const ThxSpreadSheetTableViewSelection& selection = FSheet->Selection();
  if (selection.FocusedContainerIndex() >= 0) return nullptr;
  return FSheet->GetCell(selection.FocusedRow(), selection.FocusedColumn());
}

ThxSpreadSheetContainer* ThxSpreadSheetEditHyperlinkDialogForm::ActiveContainer() const
{
  const int index = FSheet->Selection().FocusedContainerIndex();
  ThxSpreadSheetContainers* containers = hxSpreadSheetContainers(FSheet);
  if (index < 0 || !containers || index >= containers->Count()) return nullptr;
  ThxSpreadSheetContainer* container = containers->Item(index);
  return container->Hyperlink() && container->Hyperlink() != FHyperlink ? nullptr : container;
}

void ThxSpreadSheetEditHyperlinkDialogForm::LoadTranslation()
{
  setWindowTitle(Text(FHyperlink ? shxHyperlinkEditorEditCaption : shxHyperlinkEditorInsertCaption));
  btnOK->setText(Text(shxHyperlinkEditorOK));
  btnCancel->setText(Text(shxHyperlinkEditorCancel));
  btnRemoveLink->setText(Text(shxHyperlinkEditorRemoveLink));
  btnRemoveLink->setVisible(FHyperlink != nullptr);
  lbLinkTo->setText(Text(shxHyperlinkEditorLinkTo));
  // The two-line captions break where their texts do.
  pnFileOrWebPage->setText(Text(shxHyperlinkEditorFileOrWebPageLink).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  pnPlaceInDocument->setText(Text(shxHyperlinkEditorPlaceInThisDocumentLink).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  pnEMail->setText(Text(shxHyperlinkEditorEmailAddressLink));
  lbTextToDisplay->setText(Text(shxHyperlinkEditorTextToDisplay));
  lbScreenTip->setText(Text(shxHyperlinkEditorScreenTip));
  lbAddress->setText(Text(shxHyperlinkEditorAddress));
  lbEmail->setText(Text(shxHyperlinkEditorEmailAddress));
  lbSubject->setText(Text(shxHyperlinkEditorSubject));
  lbCellRef->setText(Text(shxHyperlinkEditorCellReference));
  lbDocumentPlace->setText(Text(shxHyperlinkEditorSelectPlace));
  if (FSheets) FSheets->setText(0, Text(shxHyperlinkEditorCellReferenceNode));
  if (FNames) FNames->setText(0, Text(shxHyperlinkEditorDefinedNamesNode));
}

void ThxSpreadSheetEditHyperlinkDialogForm::Initialize(ThxSpreadSheetTableView* ASheet, ThxSpreadSheetHyperlink* AHyperlink)
{
  FSheet = ASheet;
  FHyperlink = AHyperlink;
  FEditingHyperlink = CreateEditingHyperlink();
  if (AHyperlink)
    FEditingHyperlink->Assign(*AHyperlink);
  else if (ActiveContainer())
    FEditingHyperlink->AssignArea(hxSpreadSheetInvalidArea());
  else
    FEditingHyperlink->AssignArea(ASheet->Selection().Area());
  FIsUpdating = true;
  PopulateDocumentPlaces();
  SetActivePage(AHyperlink ? AHyperlink->ValueType() : hvtFileOrWebPage);
  FIsUpdating = false;
  const bool r1c1 = SpreadSheet()->OptionsView().R1C1Reference();
  edtCellRef->blockSignals(true);
  edtCellRef->setText(FEditingHyperlink->ValueType() == hvtReference ? GetReferenceText() : hxSpreadSheetCellReference(0, 0, r1c1));
  edtCellRef->blockSignals(false);
  Load();
  UpdateOK();
  LoadTranslation();
}

QString ThxSpreadSheetEditHyperlinkDialogForm::QuotedCaption(const ThxSpreadSheetCustomView* AView)
{
  // The formula engine's rule: quoted when it must be, with its apostrophes doubled.
  return AView->IsCaptionMustBeEscaped() ? hxSpreadSheetQuoteString(AView->Caption(), QLatin1Char('\'')) : AView->Caption();
}

void ThxSpreadSheetEditHyperlinkDialogForm::PopulateDocumentPlaces()
{
  tvDocumentPlace->clear();
  FSheets = new QTreeWidgetItem(tvDocumentPlace);
  FNames = new QTreeWidgetItem(tvDocumentPlace);
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  for (int i = 0; i < spreadSheet->SheetCount(); ++i)
    if (auto* sheet = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(i))) {
      auto* node = new QTreeWidgetItem(FSheets, {QuotedCaption(sheet)});
      node->setData(0, RoleSheetItem, QVariant::fromValue(static_cast<void*>(sheet)));
    }
  ThxSpreadSheetDefinedNames& names = spreadSheet->DefinedNames();
  for (int i = 0; i < names.Count(); ++i)
    if (ThxSpreadSheetDefinedName* name = names.GetName(i); name && !name->Hidden() && name->IsCellReference()) {
      auto* node = new QTreeWidgetItem(FNames, {name->ToString()});
      node->setData(0, RoleNameItem, QVariant::fromValue(static_cast<void*>(name)));
    }
  tvDocumentPlace->expandAll();
  LoadTranslation();
}

QTreeWidgetItem* ThxSpreadSheetEditHyperlinkDialogForm::FindDocumentPlaceNode() const
{
  const auto* reference = dynamic_cast<const ThxSpreadSheetHyperlinkDocumentReference*>(&FEditingHyperlink->Data());
  if (reference && reference->Name) {
    for (int i = 0; i < FNames->childCount(); ++i)
      if (FNames->child(i)->data(0, RoleNameItem).value<void*>() == reference->Name) return FNames->child(i);
    return FNames;
  }
  if (!reference || !reference->Sheet) return FSheets->childCount() > 0 ? FSheets->child(0) : FSheets;
  for (int i = 0; i < FSheets->childCount(); ++i)
    if (FSheets->child(i)->data(0, RoleSheetItem).value<void*>() == reference->Sheet) return FSheets->child(i);
  return FSheets;
}

QString ThxSpreadSheetEditHyperlinkDialogForm::GetReferenceText() const
{
  return hxSpreadSheetAreaReference(FEditingHyperlink->ReferenceArea(), SpreadSheet()->OptionsView().R1C1Reference());
}

void ThxSpreadSheetEditHyperlinkDialogForm::Load()
{
  FIsUpdating = true;
  struct TDone {
    ThxSpreadSheetEditHyperlinkDialogForm* Form;
    ~TDone()
    {
      const QString text = Form->edtTextToDisplay->text();
      Form->FDisplayTextChanged = !text.isEmpty() && text != Form->GetDefaultDisplayText();
      Form->FIsUpdating = false;
    }
  } done{this};
  const bool showText = ActiveContainer() == nullptr;
  lbTextToDisplay->setVisible(showText);
  edtTextToDisplay->setVisible(showText);
  ThxSpreadSheetCell* active = ActiveCell();
  const bool enabled = SelectedCell() == active &&
                       (!active || ((active->DataType() == cdtBlank || active->DataType() == cdtString) && showText));
  edtTextToDisplay->setEnabled(enabled);
  if (!enabled)
    edtTextToDisplay->setText(Text(skxSelectionInDocument));
  else if (FHyperlink || !active)
    edtTextToDisplay->setText(FEditingHyperlink->DisplayText());
  else
    edtTextToDisplay->setText(active->DisplayText());
  edtScreenTip->setText(FEditingHyperlink->ScreenTip());
  switch (FEditingHyperlink->ValueType()) {
    case hvtFileOrWebPage: edtAddress->setText(FEditingHyperlink->Value()); break;
    case hvtReference: {
      QTreeWidgetItem* node = FindDocumentPlaceNode();
      tvDocumentPlace->setCurrentItem(node);
      const auto* reference = dynamic_cast<const ThxSpreadSheetHyperlinkDocumentReference*>(&FEditingHyperlink->Data());
      if (!reference || !reference->Name) edtCellRef->setText(GetReferenceText());
      break;
    }
    case hvtEMail:
      edtSubject->setText(FEditingHyperlink->EMailSubject());
      edtEmail->setText(MailScheme + FEditingHyperlink->StoredValue());
      FPrevText = edtEmail->text();
      break;
  }
  QTreeWidgetItem* current = tvDocumentPlace->currentItem();
  if (!current || !current->parent())
    if (QTreeWidgetItem* node = FindDocumentPlaceNode()) tvDocumentPlace->setCurrentItem(node);
}

QString ThxSpreadSheetEditHyperlinkDialogForm::BuildValue() const
{
  switch (FActivePage) {
    case hvtReference: {
      QString result = edtCellRef->text();
      if (QTreeWidgetItem* node = tvDocumentPlace->currentItem(); node && node->parent()) {
        if (auto* name = static_cast<ThxSpreadSheetDefinedName*>(node->data(0, RoleNameItem).value<void*>()))
          result = name->ToString();
        else if (auto* sheet = static_cast<ThxSpreadSheetCustomView*>(node->data(0, RoleSheetItem).value<void*>()))
          result = QuotedCaption(sheet) + QLatin1Char('!') + result;
      }
      if (!result.isEmpty() && !result.startsWith(QLatin1Char('='))) result.prepend(QLatin1Char('='));
      return result;
    }
    case hvtEMail: {
      QString result = edtEmail->text();
      const QString subject = edtSubject->text().trimmed();
      if (!subject.isEmpty()) result += QStringLiteral("?subject=") + subject;
      return result;
    }
    case hvtFileOrWebPage: break;
  }
  return edtAddress->text();
}

QString ThxSpreadSheetEditHyperlinkDialogForm::GetDefaultDisplayText() const
{
  QString result = BuildValue();
  if (result.startsWith(QLatin1Char('='))) result.remove(0, 1);
  if (result.startsWith(WebScheme))
    result.remove(0, WebScheme.size());
  else if (result.startsWith(MailScheme))
    result.remove(0, MailScheme.size());
  return result;
}

void ThxSpreadSheetEditHyperlinkDialogForm::UpdateDisplayText()
{
  if (FIsUpdating || FDisplayTextChanged || !edtTextToDisplay->isEnabled()) return;
  edtTextToDisplay->setText(GetDefaultDisplayText());
  FDisplayTextChanged = false;
}

void ThxSpreadSheetEditHyperlinkDialogForm::UpdateValue()
{
  if (!FIsUpdating) FEditingHyperlink->SetValue(BuildValue());
}

void ThxSpreadSheetEditHyperlinkDialogForm::UpdateOK()
{
  bool valid = FEditingHyperlink && FEditingHyperlink->IsValid();
  if (FActivePage == hvtReference) {
    QTreeWidgetItem* node = tvDocumentPlace->currentItem();
    valid = valid && node && node->parent();
  }
  btnOK->setEnabled(valid);
}

void ThxSpreadSheetEditHyperlinkDialogForm::EditValueChanged()
{
  if (FIsUpdating || !FEditingHyperlink) return;
  UpdateDisplayText();
  UpdateValue();
  UpdateOK();
}

void ThxSpreadSheetEditHyperlinkDialogForm::AddressChanged()
{
  if (FIsUpdating) return;
  const QString text = edtAddress->text();
  if (text.trimmed().startsWith(WebHost)) {
    const int caret = edtAddress->cursorPosition();
    const QSignalBlocker blocker(edtAddress);
    edtAddress->setText(WebScheme + text);
    edtAddress->setCursorPosition(caret + int(WebScheme.size()));
  }
  EditValueChanged();
}

void ThxSpreadSheetEditHyperlinkDialogForm::EmailChanged()
{
  if (FIsUpdating) return;
  const QString text = edtEmail->text();
  // The prefix comes in front while the user types, not while the user deletes it.
  if (!text.contains(MailScheme) && text.size() >= FPrevText.size()) {
    const int caret = edtEmail->cursorPosition();
    const QSignalBlocker blocker(edtEmail);
    edtEmail->setText(MailScheme + text);
    edtEmail->setCursorPosition(caret + int(MailScheme.size()));
  }
  FPrevText = edtEmail->text();
  EditValueChanged();
}

void ThxSpreadSheetEditHyperlinkDialogForm::DocumentPlaceChanged()
{
  if (FIsUpdating) return;
  QTreeWidgetItem* node = tvDocumentPlace->currentItem();
  if (!node || !node->parent()) {
    btnOK->setEnabled(false);
    return;
  }
  UpdateDisplayText();
  EditValueChanged();
}

void ThxSpreadSheetEditHyperlinkDialogForm::SetActivePage(ThxSpreadSheetHyperlinkValueType AValue)
{
  FActivePage = AValue;
  const bool file = AValue == hvtFileOrWebPage;
  const bool reference = AValue == hvtReference;
  const bool mail = AValue == hvtEMail;
  for (QWidget* widget : {static_cast<QWidget*>(lbAddress), static_cast<QWidget*>(edtAddress)}) widget->setVisible(file);
  for (QWidget* widget : {static_cast<QWidget*>(lbCellRef), static_cast<QWidget*>(edtCellRef), static_cast<QWidget*>(lbDocumentPlace),
                          static_cast<QWidget*>(tvDocumentPlace)})
    widget->setVisible(reference);
  for (QWidget* widget : {static_cast<QWidget*>(lbEmail), static_cast<QWidget*>(edtEmail), static_cast<QWidget*>(lbSubject),
                          static_cast<QWidget*>(edtSubject)})
    widget->setVisible(mail);
  const std::pair<QToolButton*, ThxSpreadSheetHyperlinkValueType> items[] = {
    {pnFileOrWebPage, hvtFileOrWebPage}, {pnPlaceInDocument, hvtReference}, {pnEMail, hvtEMail}};
  for (const auto& [item, page] : items) item->setChecked(page == AValue);
  UpdateNavigationLabels();
  if (FIsUpdating) return;
  // The click that chose the page is handled first; then the page's fields give the target.
  QWidget* editor = file ? static_cast<QWidget*>(edtAddress) : reference ? static_cast<QWidget*>(edtCellRef) : edtEmail;
  if (reference) UpdateOK();
  QTimer::singleShot(0, this, [this, editor] { FocusPageEditor(editor); });
}

QToolButton* ThxSpreadSheetEditHyperlinkDialogForm::NavigationItem(int APage) const
{
  switch (APage) {
  case hvtFileOrWebPage: return pnFileOrWebPage;
  case hvtReference: return pnPlaceInDocument;
  case hvtEMail: return pnEMail;
  default: return nullptr;
  }
}

void ThxSpreadSheetEditHyperlinkDialogForm::UpdateNavigationLabels()
{
  // The active page's label and the one under the mouse are underlined, the others plain.
  for (int page = hvtFileOrWebPage; page <= hvtEMail; ++page) {
    QToolButton* item = NavigationItem(page);
    QFont font = item->font();
    font.setUnderline(page == int(FActivePage) || page == FHottrackPage);
    item->setFont(font);
  }
}

void ThxSpreadSheetEditHyperlinkDialogForm::SetHottrackPage(int AValue)
{
  if (AValue == FHottrackPage) return;
  FHottrackPage = AValue;
  UpdateNavigationLabels();
}

bool ThxSpreadSheetEditHyperlinkDialogForm::eventFilter(QObject* AObject, QEvent* AEvent)
{
  auto* item = qobject_cast<QToolButton*>(AObject);
  const QVariant page = item ? item->property("hxPage") : QVariant();
  if (page.isValid()) {
    if (AEvent->type() == QEvent::Enter) SetHottrackPage(page.toInt());
    if (AEvent->type() == QEvent::Leave) {
      // The item stays hot while the mouse is over it or one of its own parts.
      const QWidget* under = QApplication::widgetAt(QCursor::pos());
      if (!under || (under != item && under->parentWidget() != item)) SetHottrackPage(-1);
    }
  }
  return QDialog::eventFilter(AObject, AEvent);
}

void ThxSpreadSheetEditHyperlinkDialogForm::FocusPageEditor(QWidget* AEditor)
{
  if (AEditor->isVisible() && AEditor->isEnabled()) AEditor->setFocus();
  UpdateDisplayText();
  UpdateValue();
  UpdateOK();
}

void ThxSpreadSheetEditHyperlinkDialogForm::Save()
{
  ThxSpreadSheetContainer* container = FHyperlink ? nullptr : ActiveContainer();
  const TRect area = FEditingHyperlink->Area();
  TRect recorded = area;
  if (FHyperlink) {
    const TRect old = FHyperlink->Area();
    recorded = old.Left < 0 ? area : area.Left < 0 ? old : TRect(std::min(old.Left, area.Left), std::min(old.Top, area.Top),
                                                                  std::max(old.Right, area.Right), std::max(old.Bottom, area.Bottom));
  }
  ThxSpreadSheetUpdate update(*SpreadSheet());
  const auto action = RecordLinkChange(FSheet, recorded);
  ThxSpreadSheetHyperlink* link = FSheet->Hyperlinks().AssignHyperlink(*FEditingHyperlink, FHyperlink);
  if (container) container->SetHyperlink(link);
}

void hxSpreadSheetExecuteEditHyperlinkDialog(ThxSpreadSheetTableView* ASheet, ThxSpreadSheetHyperlink* AHyperlink)
{
  if (!ASheet) return;
  ThxSpreadSheetEditHyperlinkDialogForm form(hxSpreadSheetDialogOwner(ASheet->SpreadSheet()));
  form.Initialize(ASheet, AHyperlink);
  const int result = hxSpreadSheetExecuteDialog(form);
  if (result == QDialog::Accepted) {
    form.Save();
  } else if (result == ThxSpreadSheetEditHyperlinkDialogForm::RemoveLinkResult && AHyperlink) {
    ThxSpreadSheetUpdate update(*ASheet->SpreadSheet());
    const auto action = RecordLinkChange(ASheet, AHyperlink->Area());
    ASheet->Hyperlinks().Delete(AHyperlink);
  }
}
