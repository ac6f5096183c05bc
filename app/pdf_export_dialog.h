// The modal "PDF Export Options" dialog the PDF export shows before a document is written: export
// settings, pages, document information, security and signature on five tabs, editing one set of
// export options. The signature's certificate comes from the personal store (a stand-in that is
// always empty here, so its list shows only the options' own certificate) or from a ".pfx" file
// opened with its password. OK is refused while signing is on without a certificate that can sign,
// and while a password holds letters a PDF password cannot. Also the certificate view.
#pragma once

#include "printing/pdf/pdf_export_options.h"
#include "printing/pdf/x509_certificates.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolButton;
class QTreeWidget;

class ThxPSPDFExportDialogForm : public QDialog {
public:
  explicit ThxPSPDFExportDialogForm(QWidget* AParent = nullptr);

  void LoadOptions(const ThxPSPDFReportExportOptions& AOptions);
  void SaveOptions(ThxPSPDFReportExportOptions& AOptions) const;
  void LoadTranslation();
  // A certificate the store list keeps: it has a key and is meant for digital signatures.
  virtual bool CanUseCertificate(const ThxX509Certificate& ACertificate) const;
  // Asks for the file's password and loads its certificate (a warning for a missing file or a
  // wrong password; nothing on Cancel).
  void LoadCertificateFromFile(const QString& AFileName);

  // How warnings are shown (the user prompts' warning box, with the application's title); tests
  // replace them.
  static std::function<void(QWidget* AParent, const QString& AText)>& ShowWarning();
  // The file dialog of the ellipsis button: the chosen name or empty; tests replace it.
  static std::function<QString(QWidget* AParent, const QString& ATitle, const QString& AFilter, const QString& AFileName)>&
  GetOpenFileName();
  // Runs on every dialog about to be shown modally (tests work the dialog and close it).
  static std::function<void(QDialog*)>& OnShowModal();
  static int ExecuteModal(QDialog& ADialog);

  // The close check of OK.
  void done(int AResult) override;

  QTabWidget* pcMain = nullptr;
  QWidget* tbsExport = nullptr;
  QWidget* tbsPageRange = nullptr;
  QWidget* tbsDocInfo = nullptr;
  QWidget* tbsSecurity = nullptr;
  QWidget* tbsSignature = nullptr;

  QGroupBox* gbExportSettings = nullptr;
  QCheckBox* cbCompressed = nullptr;
  QCheckBox* cbEmbedFonts = nullptr;
  QCheckBox* cbUseCIDFonts = nullptr;
  QCheckBox* cbJpgCompress = nullptr;
  QSlider* tbJpgCompression = nullptr;
  QLabel* lbMaxCompression = nullptr;
  QLabel* lbMaxQuality = nullptr;
  QCheckBox* cbOpenAfterExport = nullptr;

  QRadioButton* rbtnAllPages = nullptr;
  QRadioButton* rbtnCurrentPage = nullptr;
  QRadioButton* rbtnPageRanges = nullptr;
  QLineEdit* edPageRanges = nullptr;
  QLabel* lbDescription = nullptr;

  QLineEdit* teTitle = nullptr;
  QLineEdit* teAuthor = nullptr;
  QLineEdit* teSubject = nullptr;
  QLineEdit* teKeywords = nullptr;
  QLineEdit* teCreator = nullptr;

  QGroupBox* gbSecuritySettings = nullptr;
  QLineEdit* edUserPassword = nullptr;
  QLineEdit* edOwnerPassword = nullptr;
  QComboBox* cbxMethod = nullptr;
  QCheckBox* cbAllowPrinting = nullptr;
  QCheckBox* cbAllowChanging = nullptr;
  QCheckBox* cbAllowContentCopying = nullptr;
  QCheckBox* cbAllowComments = nullptr;
  QCheckBox* cbAllowDocumentAssembly = nullptr;
  QCheckBox* cbAllowPrintingHiResolution = nullptr;

  QGroupBox* lgSignatureSettings = nullptr;
  QGroupBox* tbsSignatureCertificate = nullptr;
  QRadioButton* lrbSignatureUseCertificateFromSystemStore = nullptr;
  QRadioButton* lrbSignatureUseCertificateFromFile = nullptr;
  QLineEdit* peSytemStorage = nullptr;
  QTreeWidget* lvSystemStorage = nullptr;
  QLineEdit* teSignatureCertificateFileName = nullptr;
  QToolButton* FSignatureFileNameBrowseButton = nullptr;
  QPushButton* btnSignatureViewCertificate = nullptr;
  QGroupBox* tbsSignatureDetails = nullptr;
  QLineEdit* teSignatureReason = nullptr;
  QLineEdit* teSignatureLocation = nullptr;
  QLineEdit* teSignatureContactInfo = nullptr;

  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

  const ThxX509Certificate& FileCertificate() const { return FFileCertificate; }
  const ThxX509Certificate& SystemCertificate() const { return FSystemCertificate; }
  const ThxX509CertificateList& CertificateList() const { return FCertificateList; }

private:
  void BuildExportTab();
  void BuildPagesTab();
  void BuildDocInfoTab();
  void BuildSecurityTab();
  void BuildSignatureTab();
  void UpdateJpegControls();
  void UpdateMethod();
  void UpdateSignatureParts();
  void UpdateViewCertificateButton();
  void PopulateSystemStore();
  void SelectStoreRow(int ARow);
  void BrowseCertificateFile();
  void CertificateFileNameChanged();
  void ViewCertificate();
  // The selection window over the store list; the choice becomes the store certificate.
  void SelectSystemCertificate();
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

  ThxX509Certificate FFileCertificate;
  ThxX509Certificate FSystemCertificate;
  ThxX509Certificate FUserCertificate;
  ThxX509CertificateList FCertificateList;
  int FCertificateVerificationLockCount = 0;
  // The file whose password was refused last (empty: none): OK adds nothing to that message.
  QString FPasswordRefusedFile;
  QLabel* FFileNameLabel = nullptr;
};

// Shows the dialog on AOptions (the pages tab hidden when asked); on OK the choices are written
// into AOptions and the result is true.
bool hxPSShowPDFExportDialog(ThxPSPDFReportExportOptions& AOptions, bool AHidePageRanges, QWidget* AParent = nullptr);

// A certificate's properties in a modal window (our own certificate view).
class ThxX509CertificateViewDialog : public QDialog {
public:
  ThxX509CertificateViewDialog(const ThxX509Certificate& ACertificate, QWidget* AParent = nullptr);
  // The value shown for a property's label text (empty when not shown).
  QString ValueOf(const QString& ALabel) const;
};

// False for an empty certificate; else the view, shown modally.
bool hxX509DisplayCertificate(const ThxX509Certificate& ACertificate, QWidget* AParent);

// The certificate selection window: one row per certificate with whom it is issued to, by whom,
// and its validity; a double click or OK chooses the current row. "View Certificate..." shows the
// current row's certificate.
class ThxX509CertificateSelectDialog : public QDialog {
public:
  ThxX509CertificateSelectDialog(const ThxX509CertificateList& ACertificates, const QString& ATitle,
                                 const QString& AMessage, QWidget* AParent = nullptr);
  // The row to start on (clamped to the rows there are).
  void SetCurrentIndex(int AIndex);
  // The chosen row, or -1.
  int CurrentIndex() const;

  QLabel* lbMessage = nullptr;
  QTreeWidget* lvCertificates = nullptr;
  QPushButton* btnViewCertificate = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  const ThxX509CertificateList& FCertificates;
};

// Lets the user choose one of ACertificates (ACertificate on entry is the row to start on, when it
// is in the list); true and ACertificate a copy of the choice on OK. False without certificates.
bool hxX509SelectCertificate(const ThxX509CertificateList& ACertificates, const QString& ATitle, const QString& AMessage,
                             QWidget* AParent, ThxX509Certificate& ACertificate);

// Installs the dialog as the PDF export's options dialog.
void RegisterPDFExportDialog();
void UnregisterPDFExportDialog();
