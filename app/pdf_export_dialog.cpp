#include "app/pdf_export_dialog.h"

#include "app/user_prompts.h"

#include "printing/pdf/pdf_export.h"
#include "printing/pdf/pdf_signature.h"
#include "printing/pdf/pdf_texts.h"

#include "platform/core/ansi_codec.h"
#include "platform/widgets/password_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString Text(const hxResourceString& AText) { return hxCoreLoadLocalizedResString(AText); }

// "Invalid File Name" with the name in double quotes.
QString InvalidFileName(const QString& AName) { return hxFormatResString(shxInvalidFileName, {AName}); }

// A new widget with its component name.
template <class T, class... TArgs>
T* Named(const char* AName, TArgs&&... AArgs)
{
  auto* widget = new T(std::forward<TArgs>(AArgs)...);
  widget->setObjectName(QLatin1String(AName));
  return widget;
}

QCheckBox* AddCheckBox(QBoxLayout* ALayout, const char* AName)
{
  auto* box = Named<QCheckBox>(AName);
  ALayout->addWidget(box);
  return box;
}

QLineEdit* AddEdit(QFormLayout* ALayout, const char* AName, QLabel*& ALabel)
{
  auto* edit = Named<QLineEdit>(AName);
  ALabel = new QLabel;
  ALabel->setBuddy(edit);
  ALayout->addRow(ALabel, edit);
  return edit;
}

}  // namespace

// --- The options dialog

std::function<void(QWidget*, const QString&)>& ThxPSPDFExportDialogForm::ShowWarning()
{
  static std::function<void(QWidget*, const QString&)> show = [](QWidget* AParent, const QString& AText) {
    hxUserPrompts().ShowWarning(AParent, AText);
  };
  return show;
}

std::function<QString(QWidget*, const QString&, const QString&, const QString&)>& ThxPSPDFExportDialogForm::GetOpenFileName()
{
  static std::function<QString(QWidget*, const QString&, const QString&, const QString&)> get =
      [](QWidget* AParent, const QString& ATitle, const QString& AFilter, const QString& AFileName) {
        return QFileDialog::getOpenFileName(AParent, ATitle, AFileName, AFilter);
      };
  return get;
}

std::function<void(QDialog*)>& ThxPSPDFExportDialogForm::OnShowModal()
{
  static std::function<void(QDialog*)> hook;
  return hook;
}

int ThxPSPDFExportDialogForm::ExecuteModal(QDialog& ADialog)
{
  if (OnShowModal()) OnShowModal()(&ADialog);
  return ADialog.exec();
}

ThxPSPDFExportDialogForm::ThxPSPDFExportDialogForm(QWidget* AParent) : QDialog(AParent)
{
  setObjectName(QStringLiteral("hxPSPDFExportDialogForm"));
  auto* layout = new QVBoxLayout(this);
  pcMain = Named<QTabWidget>("pcMain");
  layout->addWidget(pcMain);
  BuildExportTab();
  BuildPagesTab();
  BuildDocInfoTab();
  BuildSecurityTab();
  BuildSignatureTab();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk = Named<QPushButton>("btnOk");
  btnOk->setDefault(true);
  btnCancel = Named<QPushButton>("btnCancel");
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  pcMain->setCurrentWidget(tbsExport);
  LoadTranslation();
  // Wide enough for all five tabs.
  setMinimumWidth(pcMain->tabBar()->sizeHint().width() + 2 * layout->contentsMargins().left() + 8);
  gbSecuritySettings->setChecked(false);
  UpdateJpegControls();
  UpdateMethod();
  UpdateSignatureParts();
}

void ThxPSPDFExportDialogForm::BuildExportTab()
{
  tbsExport = Named<QWidget>("tbsExport");
  auto* layout = new QVBoxLayout(tbsExport);
  gbExportSettings = Named<QGroupBox>("gbExportSettings");
  auto* group = new QVBoxLayout(gbExportSettings);
  cbCompressed = AddCheckBox(group, "cbCompressed");
  cbEmbedFonts = AddCheckBox(group, "cbEmbedFonts");
  cbUseCIDFonts = AddCheckBox(group, "cbUseCIDFonts");
  cbJpgCompress = AddCheckBox(group, "cbJpgCompress");
  auto* quality = new QHBoxLayout;
  lbMaxCompression = new QLabel;
  tbJpgCompression = Named<QSlider>("tbJpgCompression", Qt::Horizontal);
  tbJpgCompression->setRange(0, 100);
  tbJpgCompression->setTickInterval(5);
  tbJpgCompression->setTickPosition(QSlider::TicksBothSides);
  lbMaxQuality = new QLabel;
  quality->addWidget(lbMaxCompression);
  quality->addWidget(tbJpgCompression, 1);
  quality->addWidget(lbMaxQuality);
  group->addLayout(quality);
  layout->addWidget(gbExportSettings);
  cbOpenAfterExport = AddCheckBox(layout, "cbOpenAfterExport");
  layout->addStretch();
  pcMain->addTab(tbsExport, QString());
  connect(cbJpgCompress, &QCheckBox::toggled, this, [this] { UpdateJpegControls(); });
}

void ThxPSPDFExportDialogForm::BuildPagesTab()
{
  tbsPageRange = Named<QWidget>("tbsPageRange");
  auto* layout = new QVBoxLayout(tbsPageRange);
  rbtnAllPages = Named<QRadioButton>("rbtnAllPages");
  rbtnCurrentPage = Named<QRadioButton>("rbtnCurrentPage");
  rbtnPageRanges = Named<QRadioButton>("rbtnPageRanges");
  edPageRanges = Named<QLineEdit>("edPageRanges");
  // Typed keys: digits, "," and "-" only (backspace and the other editing keys work as ever).
  edPageRanges->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,\\-]*")), edPageRanges));
  lbDescription = new QLabel;
  layout->addWidget(rbtnAllPages);
  layout->addWidget(rbtnCurrentPage);
  auto* range = new QHBoxLayout;
  range->addWidget(rbtnPageRanges);
  range->addWidget(edPageRanges, 1);
  layout->addLayout(range);
  layout->addWidget(lbDescription);
  layout->addStretch();
  pcMain->addTab(tbsPageRange, QString());
  connect(rbtnPageRanges, &QRadioButton::toggled, edPageRanges, &QLineEdit::setEnabled);
  edPageRanges->setEnabled(false);
}

void ThxPSPDFExportDialogForm::BuildDocInfoTab()
{
  tbsDocInfo = Named<QWidget>("tbsDocInfo");
  auto* layout = new QFormLayout(tbsDocInfo);
  QLabel* label = nullptr;
  teTitle = AddEdit(layout, "teTitle", label);
  teAuthor = AddEdit(layout, "teAuthor", label);
  teSubject = AddEdit(layout, "teSubject", label);
  teKeywords = AddEdit(layout, "teKeywords", label);
  teCreator = AddEdit(layout, "teCreator", label);
  pcMain->addTab(tbsDocInfo, QString());
}

void ThxPSPDFExportDialogForm::BuildSecurityTab()
{
  tbsSecurity = Named<QWidget>("tbsSecurity");
  auto* layout = new QVBoxLayout(tbsSecurity);
  gbSecuritySettings = Named<QGroupBox>("gbSecuritySettings");
  gbSecuritySettings->setCheckable(true);
  auto* group = new QVBoxLayout(gbSecuritySettings);
  auto* form = new QFormLayout;
  QLabel* label = nullptr;
  edUserPassword = AddEdit(form, "edUserPassword", label);
  edOwnerPassword = AddEdit(form, "edOwnerPassword", label);
  for (QLineEdit* edit : {edUserPassword, edOwnerPassword}) edit->setEchoMode(QLineEdit::Password);
  cbxMethod = Named<QComboBox>("cbxMethod");
  cbxMethod->addItems({QStringLiteral("RC4: 40 Bit "), QStringLiteral("RC4: 128 Bit ")});
  form->addRow(new QLabel, cbxMethod);
  group->addLayout(form);
  cbAllowPrinting = AddCheckBox(group, "cbAllowPrinting");
  cbAllowChanging = AddCheckBox(group, "cbAllowChanging");
  cbAllowContentCopying = AddCheckBox(group, "cbAllowContentCopying");
  cbAllowComments = AddCheckBox(group, "cbAllowComments");
  cbAllowDocumentAssembly = AddCheckBox(group, "cbAllowDocumentAssembly");
  cbAllowPrintingHiResolution = AddCheckBox(group, "cbAllowPrintingHiResolution");
  layout->addWidget(gbSecuritySettings);
  layout->addStretch();
  pcMain->addTab(tbsSecurity, QString());
  connect(cbxMethod, &QComboBox::currentIndexChanged, this, [this] { UpdateMethod(); });
  connect(cbAllowPrinting, &QCheckBox::toggled, this, [this] { UpdateMethod(); });
}

void ThxPSPDFExportDialogForm::BuildSignatureTab()
{
  tbsSignature = Named<QWidget>("tbsSignature");
  auto* layout = new QVBoxLayout(tbsSignature);
  lgSignatureSettings = Named<QGroupBox>("lgSignatureSettings");
  lgSignatureSettings->setCheckable(true);
  lgSignatureSettings->setChecked(false);
  auto* group = new QVBoxLayout(lgSignatureSettings);

  tbsSignatureCertificate = Named<QGroupBox>("tbsSignatureCertificate");
  auto* certificate = new QVBoxLayout(tbsSignatureCertificate);
  lrbSignatureUseCertificateFromSystemStore = Named<QRadioButton>("lrbSignatureUseCertificateFromSystemStore");
  certificate->addWidget(lrbSignatureUseCertificateFromSystemStore);
  auto* storeForm = new QFormLayout;
  peSytemStorage = Named<QLineEdit>("peSytemStorage");
  peSytemStorage->setReadOnly(true);
  storeForm->addRow(new QLabel, peSytemStorage);
  certificate->addLayout(storeForm);
  lvSystemStorage = Named<QTreeWidget>("lvSystemStorage");
  lvSystemStorage->setColumnCount(2);
  lvSystemStorage->setRootIsDecorated(false);
  lvSystemStorage->setSelectionMode(QAbstractItemView::SingleSelection);
  lvSystemStorage->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvSystemStorage->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvSystemStorage->setMaximumHeight(90);
  certificate->addWidget(lvSystemStorage);
  lrbSignatureUseCertificateFromFile = Named<QRadioButton>("lrbSignatureUseCertificateFromFile");
  certificate->addWidget(lrbSignatureUseCertificateFromFile);
  auto* fileForm = new QFormLayout;
  auto* fileRow = new QHBoxLayout;
  teSignatureCertificateFileName = Named<QLineEdit>("teSignatureCertificateFileName");
  FSignatureFileNameBrowseButton = Named<QToolButton>("FSignatureFileNameBrowseButton");
  FSignatureFileNameBrowseButton->setText(QStringLiteral("..."));
  fileRow->addWidget(teSignatureCertificateFileName, 1);
  fileRow->addWidget(FSignatureFileNameBrowseButton);
  FFileNameLabel = new QLabel;
  FFileNameLabel->setBuddy(teSignatureCertificateFileName);
  fileForm->addRow(FFileNameLabel, fileRow);
  certificate->addLayout(fileForm);
  btnSignatureViewCertificate = Named<QPushButton>("btnSignatureViewCertificate");
  certificate->addWidget(btnSignatureViewCertificate, 0, Qt::AlignRight);
  group->addWidget(tbsSignatureCertificate);

  tbsSignatureDetails = Named<QGroupBox>("tbsSignatureDetails");
  auto* details = new QFormLayout(tbsSignatureDetails);
  QLabel* label = nullptr;
  teSignatureReason = AddEdit(details, "teSignatureReason", label);
  teSignatureLocation = AddEdit(details, "teSignatureLocation", label);
  teSignatureContactInfo = AddEdit(details, "teSignatureContactInfo", label);
  group->addWidget(tbsSignatureDetails);
  layout->addWidget(lgSignatureSettings);
  layout->addStretch();
  pcMain->addTab(tbsSignature, QString());

  connect(lrbSignatureUseCertificateFromSystemStore, &QRadioButton::toggled, this, [this] { UpdateSignatureParts(); });
  connect(lrbSignatureUseCertificateFromFile, &QRadioButton::toggled, this, [this] { UpdateSignatureParts(); });
  connect(lgSignatureSettings, &QGroupBox::toggled, this, [this] { UpdateSignatureParts(); });
  connect(teSignatureCertificateFileName, &QLineEdit::textChanged, this, [this] { UpdateViewCertificateButton(); });
  connect(teSignatureCertificateFileName, &QLineEdit::editingFinished, this, [this] { CertificateFileNameChanged(); });
  connect(FSignatureFileNameBrowseButton, &QToolButton::clicked, this, [this] { BrowseCertificateFile(); });
  connect(btnSignatureViewCertificate, &QPushButton::clicked, this, [this] { ViewCertificate(); });
  // A click into the store's edit opens the selection window over the store list.
  peSytemStorage->installEventFilter(this);
  peSytemStorage->setCursor(Qt::PointingHandCursor);
  connect(lvSystemStorage, &QTreeWidget::itemSelectionChanged, this, [this] {
    const QList<QTreeWidgetItem*> rows = lvSystemStorage->selectedItems();
    if (!rows.isEmpty()) SelectStoreRow(lvSystemStorage->indexOfTopLevelItem(rows.first()));
  });
}

void ThxPSPDFExportDialogForm::LoadTranslation()
{
  setWindowTitle(Text(shxPDFDialogCaption));
  btnOk->setText(Text(shxBtnOK));
  btnCancel->setText(Text(shxBtnCancel));
  pcMain->setTabText(pcMain->indexOf(tbsExport), Text(shxPDFDialogTabExport));
  pcMain->setTabText(pcMain->indexOf(tbsPageRange), Text(shxPDFDialogTabPages));
  pcMain->setTabText(pcMain->indexOf(tbsDocInfo), Text(shxPDFDialogTabDocInfo));
  pcMain->setTabText(pcMain->indexOf(tbsSecurity), Text(shxPDFDialogTabSecurity));
  pcMain->setTabText(pcMain->indexOf(tbsSignature), Text(shxPDFDialogTabSignature));
  gbExportSettings->setTitle(Text(shxPDFDialogExportSettings));
  cbCompressed->setText(Text(shxPDFDialogCompressed));
  cbEmbedFonts->setText(Text(shxPDFDialogEmbedFonts));
  cbUseCIDFonts->setText(Text(shxPDFDialogUseCIDFonts));
  cbJpgCompress->setText(Text(shxPDFDialogUseJPEGCompression));
  lbMaxCompression->setText(Text(shxPDFDialogMaxCompression));
  lbMaxQuality->setText(Text(shxPDFDialogMaxQuality));
  cbOpenAfterExport->setText(Text(shxPDFDialogOpenAfterExport));
  rbtnAllPages->setText(Text(shxPrintDialogAll));
  rbtnCurrentPage->setText(Text(shxPrintDialogCurrentPage));
  rbtnPageRanges->setText(Text(shxPrintDialogPages));
  lbDescription->setText(Text(shxPrintDialogRangeLegend));
  auto label = [this](QWidget* AField, const hxResourceString& AText) {
    for (QFormLayout* layout : findChildren<QFormLayout*>())
      if (auto* text = qobject_cast<QLabel*>(layout->labelForField(AField))) text->setText(Text(AText));
  };
  label(teTitle, shxPDFDialogTitle);
  label(teAuthor, shxPDFDialogAuthor);
  label(teSubject, shxPDFDialogSubject);
  label(teKeywords, shxPDFDialogKeywords);
  label(teCreator, shxPDFDialogCreator);
  gbSecuritySettings->setTitle(Text(shxPDFDialogSecuritySettings));
  label(edUserPassword, shxPDFDialogSecurityUserPassword);
  label(edOwnerPassword, shxPDFDialogSecurityOwnerPassword);
  label(cbxMethod, shxPDFDialogSecurityMethod);
  cbAllowPrinting->setText(Text(shxPDFDialogSecurityAllowPrint));
  cbAllowChanging->setText(Text(shxPDFDialogSecurityAllowChanging));
  cbAllowContentCopying->setText(Text(shxPDFDialogSecurityAllowCopy));
  cbAllowComments->setText(Text(shxPDFDialogSecurityAllowComments));
  cbAllowDocumentAssembly->setText(Text(shxPDFDialogSecurityAllowDocumentAssemble));
  cbAllowPrintingHiResolution->setText(Text(shxPDFDialogSecurityAllowPrintHiResolution));
  lgSignatureSettings->setTitle(Text(shxPDFDialogSignatureSettings));
  tbsSignatureCertificate->setTitle(Text(shxPDFDialogSignatureDigitalID));
  lrbSignatureUseCertificateFromSystemStore->setText(Text(shxPDFDialogSignatureUseCertificateFromSystemStore));
  lrbSignatureUseCertificateFromFile->setText(Text(shxPDFDialogSignatureUseCertificateFromFileStore));
  label(peSytemStorage, shxPDFDialogSignatureIssuer);
  lvSystemStorage->setHeaderLabels(
      {Text(shxPDFDialogSignatureIssuerColumnCaption), Text(shxPDFDialogSignatureExpirationDateColumnCaption)});
  FFileNameLabel->setText(Text(shxPDFDialogSignatureFileName));
  btnSignatureViewCertificate->setText(Text(shxPDFDialogSignatureViewCertificate));
  tbsSignatureDetails->setTitle(Text(shxPDFDialogSignatureDetails));
  label(teSignatureReason, shxPDFDialogSignatureReason);
  label(teSignatureLocation, shxPDFDialogSignatureLocation);
  label(teSignatureContactInfo, shxPDFDialogSignatureContactInfo);
}

void ThxPSPDFExportDialogForm::LoadOptions(const ThxPSPDFReportExportOptions& AOptions)
{
  teTitle->setText(AOptions.Title());
  teAuthor->setText(AOptions.Author);
  teSubject->setText(AOptions.Subject);
  teCreator->setText(AOptions.Creator());
  teKeywords->setText(AOptions.Keywords);

  rbtnAllPages->setChecked(AOptions.PageRanges == prAll);
  rbtnCurrentPage->setChecked(AOptions.PageRanges == prCurrent);
  rbtnPageRanges->setChecked(AOptions.PageRanges == prRange);
  edPageRanges->setText(AOptions.PageRangeInfo.Text());

  cbOpenAfterExport->setChecked(AOptions.OpenDocumentAfterExport);
  cbCompressed->setChecked(AOptions.CompressStreams);
  cbEmbedFonts->setChecked(AOptions.EmbedFonts);
  cbJpgCompress->setChecked(AOptions.UseJPEGCompression);
  cbUseCIDFonts->setChecked(AOptions.UseCIDFonts);
  tbJpgCompression->setValue(AOptions.JPEGQuality);

  const ThxPSPDFSecurityOptions& security = AOptions.SecurityOptions;
  cbxMethod->setCurrentIndex(security.KeyLength == pekl40 ? 0 : 1);
  cbAllowPrinting->setChecked(security.AllowActions.Contains(pdaPrint));
  cbAllowContentCopying->setChecked(security.AllowActions.Contains(pdaContentCopy));
  cbAllowChanging->setChecked(security.AllowActions.Contains(pdaContentEdit));
  cbAllowComments->setChecked(security.AllowActions.Contains(pdaComment));
  cbAllowDocumentAssembly->setChecked(security.AllowActions.Contains(pdaDocumentAssemble));
  cbAllowPrintingHiResolution->setChecked(security.AllowActions.Contains(pdaPrintHighResolution));
  edUserPassword->setText(security.UserPassword);
  edOwnerPassword->setText(security.OwnerPassword);
  gbSecuritySettings->setChecked(security.Enabled);

  const ThxPSPDFSignatureOptions& signature = AOptions.SignatureOptions;
  teSignatureLocation->setText(signature.Location);
  teSignatureReason->setText(signature.Reason);
  teSignatureContactInfo->setText(signature.ContactInfo);
  FUserCertificate = signature.Certificate;
  if (!FUserCertificate.IsEmpty() && !FUserCertificate.FileName().isEmpty()) {
    FFileCertificate = FUserCertificate;
    ++FCertificateVerificationLockCount;
    teSignatureCertificateFileName->setText(FUserCertificate.FileName());
    --FCertificateVerificationLockCount;
  }
  PopulateSystemStore();
  lgSignatureSettings->setChecked(signature.Enabled);
  if (teSignatureCertificateFileName->text().isEmpty())
    lrbSignatureUseCertificateFromSystemStore->setChecked(true);
  else
    lrbSignatureUseCertificateFromFile->setChecked(true);
  UpdateJpegControls();
  UpdateMethod();
  UpdateSignatureParts();
  edPageRanges->setEnabled(rbtnPageRanges->isChecked());
}

void ThxPSPDFExportDialogForm::SaveOptions(ThxPSPDFReportExportOptions& AOptions) const
{
  AOptions.SetTitle(teTitle->text());
  AOptions.SetCreator(teCreator->text());
  AOptions.Author = teAuthor->text();
  AOptions.Subject = teSubject->text();
  AOptions.Keywords = teKeywords->text();
  AOptions.EmbedFonts = cbEmbedFonts->isChecked();
  AOptions.UseCIDFonts = cbUseCIDFonts->isChecked();
  AOptions.CompressStreams = cbCompressed->isChecked();
  AOptions.UseJPEGCompression = cbJpgCompress->isChecked();
  AOptions.OpenDocumentAfterExport = cbOpenAfterExport->isChecked();
  AOptions.SetJPEGQuality(tbJpgCompression->value());
  AOptions.PageRanges = rbtnCurrentPage->isChecked() ? prCurrent : rbtnPageRanges->isChecked() ? prRange : prAll;
  AOptions.PageRangeInfo = ThxPSPrintPageRangeInfo(edPageRanges->text());

  ThxPSPDFSecurityOptions& security = AOptions.SecurityOptions;
  security.Enabled = gbSecuritySettings->isChecked();
  security.KeyLength = cbxMethod->currentIndex() == 0 ? pekl40 : pekl128;
  ThxPSPDFDocumentActions actions;
  const std::pair<QCheckBox*, ThxPSPDFDocumentAction> boxes[] = {
    {cbAllowPrinting, pdaPrint},       {cbAllowContentCopying, pdaContentCopy},
    {cbAllowChanging, pdaContentEdit}, {cbAllowComments, pdaComment},
    {cbAllowDocumentAssembly, pdaDocumentAssemble}, {cbAllowPrintingHiResolution, pdaPrintHighResolution}};
  for (const auto& [box, action] : boxes)
    if (box->isChecked()) actions.Include(action);
  security.AllowActions = actions;
  security.OwnerPassword = edOwnerPassword->text();
  security.UserPassword = edUserPassword->text();

  ThxPSPDFSignatureOptions& signature = AOptions.SignatureOptions;
  signature.Enabled = lgSignatureSettings->isChecked();
  signature.Location = teSignatureLocation->text();
  signature.Reason = teSignatureReason->text();
  signature.ContactInfo = teSignatureContactInfo->text();
  signature.Certificate = lrbSignatureUseCertificateFromSystemStore->isChecked() ? FSystemCertificate : FFileCertificate;
}

bool ThxPSPDFExportDialogForm::CanUseCertificate(const ThxX509Certificate& ACertificate) const
{
  return ACertificate.KeyUsage().Contains(kufDigitalSignature) && ACertificate.HasPrivateKey();
}

void ThxPSPDFExportDialogForm::UpdateJpegControls()
{
  const bool enabled = cbJpgCompress->isChecked() && cbJpgCompress->isEnabled();
  for (QWidget* widget : {static_cast<QWidget*>(tbJpgCompression), static_cast<QWidget*>(lbMaxCompression),
                          static_cast<QWidget*>(lbMaxQuality)})
    widget->setEnabled(enabled);
}

void ThxPSPDFExportDialogForm::UpdateMethod()
{
  const bool strong = cbxMethod->currentIndex() == 1;
  cbAllowDocumentAssembly->setVisible(strong);
  cbAllowPrintingHiResolution->setEnabled(strong);
  // At 40 bits printing has one resolution.
  if (!strong) cbAllowPrintingHiResolution->setChecked(cbAllowPrinting->isChecked());
}

void ThxPSPDFExportDialogForm::UpdateSignatureParts()
{
  const bool store = lrbSignatureUseCertificateFromSystemStore->isChecked();
  const bool file = lrbSignatureUseCertificateFromFile->isChecked();
  peSytemStorage->setEnabled(store);
  lvSystemStorage->setEnabled(store);
  teSignatureCertificateFileName->setEnabled(file);
  FSignatureFileNameBrowseButton->setEnabled(file);
  UpdateViewCertificateButton();
}

void ThxPSPDFExportDialogForm::UpdateViewCertificateButton()
{
  const bool store = lrbSignatureUseCertificateFromSystemStore->isChecked() && !FCertificateList.empty();
  const bool file = lrbSignatureUseCertificateFromFile->isChecked() && !teSignatureCertificateFileName->text().isEmpty();
  btnSignatureViewCertificate->setEnabled(store || file);
}

void ThxPSPDFExportDialogForm::PopulateSystemStore()
{
  FCertificateList.clear();
  ThxX509Store store;
  store.Open();
  ThxX509CertificateList all = store.Certificates();
  int chosen = 0;
  if (!FUserCertificate.IsEmpty()) {
    const QString serial = FUserCertificate.SerialNumber();
    auto found = std::find_if(all.begin(), all.end(), [&](const ThxX509Certificate& ACertificate) {
      return ACertificate.SerialNumber().compare(serial, Qt::CaseInsensitive) == 0;
    });
    if (found == all.end())
      all.insert(all.begin(), FUserCertificate);
    else
      chosen = int(found - all.begin());
  }
  int position = 0;
  for (int i = 0; i < int(all.size()); ++i) {
    if (!CanUseCertificate(all[size_t(i)])) continue;
    if (i == chosen) position = int(FCertificateList.size());
    FCertificateList.push_back(all[size_t(i)]);
  }
  lvSystemStorage->clear();
  for (const ThxX509Certificate& certificate : FCertificateList) {
    auto* row = new QTreeWidgetItem(lvSystemStorage);
    row->setText(0, certificate.IssuedBy());
    row->setText(1, QLocale().toString(certificate.ValidTo().date(), QLocale::ShortFormat));
  }
  if (!FCertificateList.empty()) SelectStoreRow(std::clamp(position, 0, int(FCertificateList.size()) - 1));
}

void ThxPSPDFExportDialogForm::SelectStoreRow(int ARow)
{
  if (ARow < 0 || ARow >= int(FCertificateList.size())) return;
  FSystemCertificate = FCertificateList[size_t(ARow)];
  peSytemStorage->setText(FSystemCertificate.IssuedTo());
  QTreeWidgetItem* item = lvSystemStorage->topLevelItem(ARow);
  if (item && !item->isSelected()) lvSystemStorage->setCurrentItem(item);
}

void ThxPSPDFExportDialogForm::LoadCertificateFromFile(const QString& AFileName)
{
  if (FCertificateVerificationLockCount > 0) return;
  if (AFileName.isEmpty() || !QFileInfo(AFileName).isFile()) {
    ShowWarning()(this, InvalidFileName(AFileName));
    return;
  }
  QString password;
  if (!ThxX509CertificatePasswordDialogForm::Execute(this, password)) return;
  ++FCertificateVerificationLockCount;
  try {
    const ThxX509Certificate certificate(AFileName, password);
    teSignatureCertificateFileName->setText(AFileName);
    FFileCertificate = certificate;
    FPasswordRefusedFile.clear();
  } catch (const EhxException&) {
    FPasswordRefusedFile = AFileName;
    ShowWarning()(this, Text(shxPDFDialogSignatureRequiredDigitalIDPassword));
  }
  hxWipe(password);
  --FCertificateVerificationLockCount;
  UpdateViewCertificateButton();
}

void ThxPSPDFExportDialogForm::CertificateFileNameChanged()
{
  if (FCertificateVerificationLockCount > 0) return;
  const QString name = teSignatureCertificateFileName->text();
  if (!FFileCertificate.IsEmpty() && FFileCertificate.FileName() == name) return;
  FFileCertificate = ThxX509Certificate();
  if (!name.isEmpty()) LoadCertificateFromFile(name);
}

void ThxPSPDFExportDialogForm::BrowseCertificateFile()
{
  const QString filter = Text(shxPDFDialogSignatureOpenDlgDigitalIDFile) + QStringLiteral(" (*.pfx *.PFX)");
  const QString name =
      GetOpenFileName()(this, Text(shxPDFDialogSignatureOpenDlgTitle), filter, teSignatureCertificateFileName->text());
  if (name.isEmpty()) return;
  FFileCertificate = ThxX509Certificate();
  LoadCertificateFromFile(name);
}

void ThxPSPDFExportDialogForm::ViewCertificate()
{
  const bool file = lrbSignatureUseCertificateFromFile->isChecked();
  if (file && FFileCertificate.IsEmpty()) LoadCertificateFromFile(teSignatureCertificateFileName->text());
  hxX509DisplayCertificate(file ? FFileCertificate : FSystemCertificate, this);
}

bool ThxPSPDFExportDialogForm::eventFilter(QObject* AObject, QEvent* AEvent)
{
  if (AObject == peSytemStorage && peSytemStorage->isEnabled()) {
    if (AEvent->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
      SelectSystemCertificate();
      return true;
    }
    if (AEvent->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(AEvent)->key();
      if (key == Qt::Key_Space || key == Qt::Key_F4 || key == Qt::Key_Return) {
        SelectSystemCertificate();
        return true;
      }
    }
  }
  return QDialog::eventFilter(AObject, AEvent);
}

void ThxPSPDFExportDialogForm::SelectSystemCertificate()
{
  ThxX509Certificate chosen = FSystemCertificate;
  if (!hxX509SelectCertificate(FCertificateList, Text(shxX509CertificateSelectCaption), Text(shxX509CertificateSelectMessage),
                               this, chosen))
    return;
  const auto found = std::find(FCertificateList.begin(), FCertificateList.end(), chosen);
  if (found != FCertificateList.end()) SelectStoreRow(int(found - FCertificateList.begin()));
}

void ThxPSPDFExportDialogForm::done(int AResult)
{
  if (AResult == QDialog::Accepted) {
    if (gbSecuritySettings->isChecked() &&
        (!hxAnsiCodec::CanEncode(edUserPassword->text()) || !hxAnsiCodec::CanEncode(edOwnerPassword->text()))) {
      pcMain->setCurrentWidget(tbsSecurity);
      ShowWarning()(this, Text(shxPDFPasswordCodePage));
      return;
    }
    if (lgSignatureSettings->isChecked()) {
      const bool file = lrbSignatureUseCertificateFromFile->isChecked();
      QString refusal;
      const QString name = teSignatureCertificateFileName->text();
      if (file && FFileCertificate.IsEmpty() && !FPasswordRefusedFile.isEmpty() && (name.isEmpty() || name == FPasswordRefusedFile)) {
        // The file's password was refused and said so: nothing more to tell.
        pcMain->setCurrentWidget(tbsSignature);
        return;
      }
      if (file && FFileCertificate.IsEmpty())
        refusal = InvalidFileName(name);
      else if (!file && FSystemCertificate.IsEmpty())
        refusal = Text(shxPDFDialogSignatureRequiredDigitalID);
      else
        refusal = hxPSPDFSignatureRefusal(file ? FFileCertificate : FSystemCertificate);
      if (!refusal.isEmpty()) {
        pcMain->setCurrentWidget(tbsSignature);
        ShowWarning()(this, refusal);
        return;
      }
    }
  }
  QDialog::done(AResult);
}

bool hxPSShowPDFExportDialog(ThxPSPDFReportExportOptions& AOptions, bool AHidePageRanges, QWidget* AParent)
{
  ThxPSPDFExportDialogForm dialog(AParent);
  if (AHidePageRanges) dialog.pcMain->removeTab(dialog.pcMain->indexOf(dialog.tbsPageRange));
  dialog.LoadOptions(AOptions);
  if (ThxPSPDFExportDialogForm::ExecuteModal(dialog) != QDialog::Accepted) return false;
  dialog.SaveOptions(AOptions);
  return true;
}

// --- The certificate view

ThxX509CertificateViewDialog::ThxX509CertificateViewDialog(const ThxX509Certificate& ACertificate, QWidget* AParent)
  : QDialog(AParent)
{
  setObjectName(QStringLiteral("hxX509CertificateViewDialog"));
  setWindowTitle(Text(shxX509CertificateViewCaption));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto add = [&](const hxResourceString& ALabel, const QString& AValue) {
    auto* value = new QLabel(AValue);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setWordWrap(true);
    form->addRow(Text(ALabel), value);
  };
  const QLocale locale;
  add(shxX509CertificateViewIssuedTo, ACertificate.IssuedTo());
  add(shxX509CertificateViewIssuedBy, ACertificate.IssuedBy());
  add(shxX509CertificateViewValidFrom, locale.toString(ACertificate.ValidFrom(), QLocale::ShortFormat));
  add(shxX509CertificateViewValidTo, locale.toString(ACertificate.ValidTo(), QLocale::ShortFormat));
  add(shxX509CertificateViewVersion, hxX509CertificateVersionToStr(ACertificate.Version()));
  add(shxX509CertificateViewSerialNumber, ACertificate.SerialNumber());
  add(shxX509CertificateViewSignatureAlgorithm, ACertificate.SignatureAlgorithmName());
  add(shxX509CertificateViewIssuer, ACertificate.Issuer());
  add(shxX509CertificateViewSubject, ACertificate.Subject());
  add(shxX509CertificateViewPublicKey,
      QStringLiteral("%1 (%2 Bits)").arg(ACertificate.PublicKeyAlgorithmName()).arg(ACertificate.PublicKeyLength()));
  add(shxX509CertificateViewKeyUsage, hxX509CertificateKeyUsageFlagsToStr(ACertificate.KeyUsage()));
  add(shxX509CertificateViewEnhancedKeyUsage, ACertificate.UsageFlags());
  add(shxX509CertificateViewThumbprint, ACertificate.Thumbprint());
  if (!ACertificate.FriendlyName().isEmpty()) add(shxX509CertificateViewFriendlyName, ACertificate.FriendlyName());
  layout->addLayout(form);
  if (ACertificate.HasPrivateKey()) layout->addWidget(new QLabel(Text(shxX509CertificateViewPrivateKey)));
  auto* close = Named<QPushButton>("btnClose", Text(shxX509CertificateViewClose));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignRight);
}

QString ThxX509CertificateViewDialog::ValueOf(const QString& ALabel) const
{
  for (QFormLayout* form : findChildren<QFormLayout*>())
    for (int row = 0; row < form->rowCount(); ++row) {
      auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole) ? form->itemAt(row, QFormLayout::LabelRole)->widget() : nullptr);
      auto* value = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole) ? form->itemAt(row, QFormLayout::FieldRole)->widget() : nullptr);
      if (label && value && label->text() == ALabel) return value->text();
    }
  return QString();
}

bool hxX509DisplayCertificate(const ThxX509Certificate& ACertificate, QWidget* AParent)
{
  if (ACertificate.IsEmpty()) return false;
  ThxX509CertificateViewDialog dialog(ACertificate, AParent);
  ThxPSPDFExportDialogForm::ExecuteModal(dialog);
  return true;
}

// --- The certificate selection

ThxX509CertificateSelectDialog::ThxX509CertificateSelectDialog(const ThxX509CertificateList& ACertificates,
                                                               const QString& ATitle, const QString& AMessage,
                                                               QWidget* AParent)
  : QDialog(AParent), FCertificates(ACertificates)
{
  setObjectName(QStringLiteral("hxX509CertificateSelectDialog"));
  setWindowTitle(ATitle);
  auto* layout = new QVBoxLayout(this);
  lbMessage = Named<QLabel>("lbMessage", AMessage);
  lbMessage->setWordWrap(true);
  layout->addWidget(lbMessage);
  lvCertificates = Named<QTreeWidget>("lvCertificates");
  lvCertificates->setRootIsDecorated(false);
  lvCertificates->setSelectionMode(QAbstractItemView::SingleSelection);
  lvCertificates->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvCertificates->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvCertificates->setHeaderLabels({Text(shxX509CertificateSelectIssuedToColumnCaption), Text(shxX509CertificateSelectIssuedByColumnCaption),
                                   Text(shxX509CertificateSelectValidFromColumnCaption),
                                   Text(shxPDFDialogSignatureExpirationDateColumnCaption)});
  const QLocale locale;
  for (const ThxX509Certificate& certificate : FCertificates) {
    auto* row = new QTreeWidgetItem(lvCertificates);
    row->setText(0, certificate.IssuedTo());
    row->setText(1, certificate.IssuedBy());
    row->setText(2, locale.toString(certificate.ValidFrom().date(), QLocale::ShortFormat));
    row->setText(3, locale.toString(certificate.ValidTo().date(), QLocale::ShortFormat));
    row->setToolTip(0, certificate.Subject());
    row->setToolTip(1, certificate.Issuer());
  }
  for (int column = 0; column < 4; ++column) lvCertificates->resizeColumnToContents(column);
  layout->addWidget(lvCertificates);
  auto* buttons = new QHBoxLayout;
  btnViewCertificate = Named<QPushButton>("btnViewCertificate", Text(shxPDFDialogSignatureViewCertificate));
  buttons->addWidget(btnViewCertificate);
  buttons->addStretch();
  btnOk = Named<QPushButton>("btnOk", Text(shxBtnOK));
  btnOk->setDefault(true);
  btnCancel = Named<QPushButton>("btnCancel", Text(shxBtnCancel));
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  resize(std::max(sizeHint().width(), 520), sizeHint().height());

  auto update = [this] {
    btnOk->setEnabled(CurrentIndex() >= 0);
    btnViewCertificate->setEnabled(CurrentIndex() >= 0);
  };
  connect(lvCertificates, &QTreeWidget::itemSelectionChanged, this, update);
  connect(lvCertificates, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (CurrentIndex() >= 0) accept();
  });
  connect(btnViewCertificate, &QPushButton::clicked, this, [this] {
    if (CurrentIndex() >= 0) hxX509DisplayCertificate(FCertificates[size_t(CurrentIndex())], this);
  });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  SetCurrentIndex(0);
  update();
}

void ThxX509CertificateSelectDialog::SetCurrentIndex(int AIndex)
{
  if (FCertificates.empty()) return;
  QTreeWidgetItem* item = lvCertificates->topLevelItem(std::clamp(AIndex, 0, int(FCertificates.size()) - 1));
  lvCertificates->setCurrentItem(item);
  item->setSelected(true);
}

int ThxX509CertificateSelectDialog::CurrentIndex() const
{
  const QList<QTreeWidgetItem*> rows = lvCertificates->selectedItems();
  return rows.isEmpty() ? -1 : lvCertificates->indexOfTopLevelItem(rows.first());
}

bool hxX509SelectCertificate(const ThxX509CertificateList& ACertificates, const QString& ATitle, const QString& AMessage,
                             QWidget* AParent, ThxX509Certificate& ACertificate)
{
  if (ACertificates.empty()) return false;
  ThxX509CertificateSelectDialog dialog(ACertificates, ATitle, AMessage, AParent);
  const auto found = std::find(ACertificates.begin(), ACertificates.end(), ACertificate);
  dialog.SetCurrentIndex(found == ACertificates.end() ? 0 : int(found - ACertificates.begin()));
  if (ThxPSPDFExportDialogForm::ExecuteModal(dialog) != QDialog::Accepted || dialog.CurrentIndex() < 0) return false;
  ACertificate = ACertificates[size_t(dialog.CurrentIndex())];
  return true;
}

void RegisterPDFExportDialog()
{
  hxPSShowPDFExportDialogProc() = [](ThxPSPDFReportExportOptions& AOptions, bool AHidePageRanges) {
    return hxPSShowPDFExportDialog(AOptions, AHidePageRanges, QApplication::activeWindow());
  };
}

void UnregisterPDFExportDialog() { hxPSShowPDFExportDialogProc() = nullptr; }
