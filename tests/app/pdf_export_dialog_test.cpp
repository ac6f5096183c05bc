// The PDF export options dialog under the offscreen platform: the page-range keys, the method's
// switches, OK refused without a usable certificate, a ".pfx" file with its password dialog, the
// certificate view, a signed export through the dialog, and no password in a saved settings file.
#include "app/pdf_export_dialog.h"
#include "printing/pdf/pdf_export.h"
#include "printing/pdf/pdf_texts.h"

#include "platform/widgets/password_dialog.h"

#include "tests/printing/pdf/x509_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <deque>

namespace {

// Answers the certificate password dialogs from a queue (empty: Cancel), records the warnings and
// the names the file dialog is asked for, and works the options dialog when the export shows it.
struct TScript {
  // Warnings pile up in the order they were shown and are not emptied by the script. A test clears
  // the list before a step and then compares the whole list, so an extra message fails as surely
  // as a missing one.
  QStringList Warnings;
  std::deque<QString> Passwords;
  std::deque<QString> FileNames;
  // Counts the password dialogs that were asked for, cancelled ones included, so a test can tell
  // that a file was not asked about twice.
  int PasswordDialogs = 0;
  std::function<void(ThxPSPDFExportDialogForm&)> OnOptionsDialog;
  std::function<void(ThxX509CertificateSelectDialog&)> OnSelectDialog;
  QStringList ViewedIssuedTo;

  // The hooks are static to the dialog classes and capture this object, so a script set up later
  // replaces the hooks of an earlier one. The tests declare the script before their dialogs, which
  // therefore go first.
  TScript()
  {
    ThxPSPDFExportDialogForm::ShowWarning() = [this](QWidget*, const QString& AText) { Warnings << AText; };
    ThxPSPDFExportDialogForm::GetOpenFileName() = [this](QWidget*, const QString&, const QString&, const QString&) {
      // An empty queue gives a null name, as a file dialog does when it is cancelled.
      if (FileNames.empty()) return QString();
      const QString name = FileNames.front();
      FileNames.pop_front();
      return name;
    };
    ThxPasswordDialogForm::OnShowModal() = [this](ThxPasswordDialogForm* ADialog) {
      ++PasswordDialogs;
      // The answer is posted to the event loop instead of being given inside the hook. With
      // ADialog as the timer's context, Qt drops the call if the dialog is destroyed first.
      QTimer::singleShot(0, ADialog, [this, ADialog] {
        if (Passwords.empty()) {
          ADialog->reject();
          return;
        }
        ADialog->edPassword->setText(Passwords.front());
        // The password leaves the queue before OK is clicked, so a dialog opened in the course of
        // that click would take the next one and not this one again.
        Passwords.pop_front();
        QTest::mouseClick(ADialog->btnOk, Qt::LeftButton);
      });
    };
    // One hook serves three kinds of dialog: the certificate view is read and accepted, while the
    // selection window and the options dialog go to the handler the test has set, if any.
    ThxPSPDFExportDialogForm::OnShowModal() = [this](QDialog* ADialog) {
      QTimer::singleShot(0, ADialog, [this, ADialog] {
        if (auto* view = dynamic_cast<ThxX509CertificateViewDialog*>(ADialog)) {
          ViewedIssuedTo << view->ValueOf(hxCoreLoadLocalizedResString(shxX509CertificateViewIssuedTo));
          view->accept();
          return;
        }
        if (auto* select = dynamic_cast<ThxX509CertificateSelectDialog*>(ADialog)) {
          if (OnSelectDialog) OnSelectDialog(*select);
          // A handler that leaves the window open gets it cancelled here. Without this the caller
          // would wait on a window that nobody closes.
          if (select->isVisible()) select->reject();
          return;
        }
        auto* options = dynamic_cast<ThxPSPDFExportDialogForm*>(ADialog);
        if (options && OnOptionsDialog) OnOptionsDialog(*options);
        // Also reached when no handler is set or the handler does nothing, which is how a test
        // plays a user who cancels the options.
        if (ADialog->isVisible()) ADialog->reject();
      });
    };
  }
  ~TScript()
  {
    // Both modal hooks hold a pointer to this script, so they are emptied before it goes.
    ThxPSPDFExportDialogForm::OnShowModal() = nullptr;
    ThxPasswordDialogForm::OnShowModal() = nullptr;
    ThxPSPDFExportDialogForm::ShowWarning() = [](QWidget*, const QString&) {};
    ThxPasswordDialogForm::ShowWarning() = [](QWidget*, const QString&) {};
  }
};

// Drives a dialog shown without a modal loop through the keys of the page-range edit and the
// switches that depend on the encryption method, then presses OK and checks what SaveOptions
// writes. The steps build on one another: the method and the printing boxes keep the state the
// previous lines left them in.
TEST(PDFExportDialog, PageRangeKeysAndTheMethodsSwitches)
{
  TScript script;
  ThxPSPDFReportExportOptions options;
  ThxPSPDFExportDialogForm dialog;
  dialog.LoadOptions(options);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("PDF Export Options"));
  EXPECT_EQ(dialog.pcMain->currentWidget(), dialog.tbsExport);
  EXPECT_EQ(dialog.cbxMethod->itemText(0), QStringLiteral("RC4: 40 Bit "));
  EXPECT_EQ(dialog.cbxMethod->currentIndex(), 1);  // 128 bits by default

  EXPECT_FALSE(dialog.edPageRanges->isEnabled());
  dialog.rbtnPageRanges->click();
  ASSERT_TRUE(dialog.edPageRanges->isEnabled());
  // Twelve keys are typed and eight stay: digits, commas and the hyphen pass, while "a", the
  // space, "b" and "x" are dropped.
  QTest::keyClicks(dialog.edPageRanges, QStringLiteral("1a,3 b,5-12x"));
  EXPECT_EQ(dialog.edPageRanges->text(), QStringLiteral("1,3,5-12"));
  // The filter on the keys must still let editing keys through: Backspace turns "5-12" into "5-1".
  QTest::keyClick(dialog.edPageRanges, Qt::Key_Backspace);
  EXPECT_EQ(dialog.edPageRanges->text(), QStringLiteral("1,3,5-1"));

  // 128 -> 40 bits: no assembly, and high resolution printing is printing.
  dialog.cbAllowPrinting->setChecked(false);
  // Printing is off and high resolution on, a pair that only 128 bits allows. This makes the
  // switch to 40 bits visible, because there the second box has to take the value of the first and
  // goes off.
  dialog.cbAllowPrintingHiResolution->setChecked(true);
  EXPECT_FALSE(dialog.cbAllowDocumentAssembly->isHidden());
  dialog.cbxMethod->setCurrentIndex(0);
  EXPECT_TRUE(dialog.cbAllowDocumentAssembly->isHidden());
  EXPECT_FALSE(dialog.cbAllowPrintingHiResolution->isEnabled());
  EXPECT_FALSE(dialog.cbAllowPrintingHiResolution->isChecked());
  // At 40 bits the disabled box keeps following: turning printing on turns high resolution on with
  // it.
  dialog.cbAllowPrinting->setChecked(true);
  EXPECT_TRUE(dialog.cbAllowPrintingHiResolution->isChecked());
  dialog.cbxMethod->setCurrentIndex(1);
  EXPECT_FALSE(dialog.cbAllowDocumentAssembly->isHidden());
  EXPECT_TRUE(dialog.cbAllowPrintingHiResolution->isEnabled());

  // JPEG quality follows its switch.
  dialog.cbJpgCompress->setChecked(false);
  EXPECT_FALSE(dialog.tbJpgCompression->isEnabled());
  dialog.cbJpgCompress->setChecked(true);
  EXPECT_TRUE(dialog.tbJpgCompression->isEnabled());

  // An inverted range empties the list while the pages stay a range.
  dialog.edPageRanges->setText(QStringLiteral("5-3"));
  // Index 0 is the 40-bit method, so the saved key length below must differ from the 128-bit
  // default.
  dialog.cbxMethod->setCurrentIndex(0);
  QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  dialog.SaveOptions(options);
  // The choice of a range survives although "5-3" yields no pages; it does not turn into "all
  // pages".
  EXPECT_EQ(options.PageRanges, prRange);
  EXPECT_TRUE(options.PageRangeInfo.Pages().empty());
  EXPECT_EQ(options.SecurityOptions.KeyLength, pekl40);
  // Printing was left checked above, and at 40 bits that carries the high-resolution right along
  // into the saved actions.
  EXPECT_TRUE(options.SecurityOptions.AllowActions.Contains(pdaPrintHighResolution));
}

// One dialog goes through a chain of refused attempts to an accepted one. After each refusal it
// must still be visible and must have given exactly the expected warning. The certificate it ends
// up with is then saved and loaded into a second dialog.
TEST(PDFExportDialog, OKWantsACertificateThatCanSignAndPasswordsOfTheCodePage)
{
  HX_REQUIRE_X509_FIXTURES();
  const ThxX509Fixtures& f = hxX509Fixtures();
  TScript script;
  ThxPSPDFExportDialogForm dialog;
  dialog.LoadOptions(ThxPSPDFReportExportOptions());
  dialog.show();
  dialog.lgSignatureSettings->setChecked(true);
  ASSERT_TRUE(dialog.lrbSignatureUseCertificateFromSystemStore->isChecked());
  EXPECT_EQ(dialog.lvSystemStorage->topLevelItemCount(), 0);  // the store is empty here
  EXPECT_FALSE(dialog.btnSignatureViewCertificate->isEnabled());
  QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(script.Warnings, QStringList{QStringLiteral("Certificate is not specified.")});
  // The refusal also brings the signature page to the front, where the missing certificate can be
  // chosen.
  EXPECT_EQ(dialog.pcMain->currentWidget(), dialog.tbsSignature);

  // From a file: Cancel in the password dialog, a wrong password, then the right one.
  dialog.lrbSignatureUseCertificateFromFile->click();
  EXPECT_TRUE(dialog.teSignatureCertificateFileName->isEnabled());
  EXPECT_FALSE(dialog.lvSystemStorage->isEnabled());
  // One name for each of the four browse clicks below, in order: password cancelled, password
  // wrong, certificate without the signing usage, and the good one.
  script.FileNames = {f.File("rsa.pfx"), f.File("rsa.pfx"), f.File("nousage.pfx"), f.File("rsa.pfx")};
  QTest::mouseClick(dialog.FSignatureFileNameBrowseButton, Qt::LeftButton);  // cancelled
  EXPECT_TRUE(dialog.FileCertificate().IsEmpty());
  script.Warnings.clear();
  // The cancelled password also left the file name empty, which is why the message quotes an empty
  // name.
  QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(script.Warnings, QStringList{QStringLiteral("Invalid File Name \"\"")});
  script.Passwords = {QStringLiteral("wrong")};
  script.Warnings.clear();
  QTest::mouseClick(dialog.FSignatureFileNameBrowseButton, Qt::LeftButton);
  EXPECT_EQ(script.Warnings, QStringList{QStringLiteral("The password is incorrect.")});
  EXPECT_TRUE(dialog.FileCertificate().IsEmpty());
  // A certificate that is not meant for signatures is refused on OK.
  script.Passwords = {QStringLiteral("secret")};
  script.Warnings.clear();
  QTest::mouseClick(dialog.FSignatureFileNameBrowseButton, Qt::LeftButton);
  // The file itself opens with its password and its certificate is taken; the refusal comes only
  // with OK.
  ASSERT_FALSE(dialog.FileCertificate().IsEmpty());
  QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(script.Warnings, QStringList{QStringLiteral("The certificate is not meant for digital signatures.")});
  script.Passwords = {QStringLiteral("secret")};
  QTest::mouseClick(dialog.FSignatureFileNameBrowseButton, Qt::LeftButton);
  EXPECT_EQ(dialog.teSignatureCertificateFileName->text(), f.File("rsa.pfx"));
  EXPECT_EQ(dialog.FileCertificate().IssuedTo(), QStringLiteral("HX Test Signer"));
  // One dialog for each browse click: the cancelled one, the wrong password, the one for
  // nousage.pfx and the last for rsa.pfx. The OK clicks in between asked for none.
  EXPECT_EQ(script.PasswordDialogs, 4);

  // The view shows the certificate.
  ASSERT_TRUE(dialog.btnSignatureViewCertificate->isEnabled());
  // The view is modal; the script notes whom the certificate was issued to and closes it.
  QTest::mouseClick(dialog.btnSignatureViewCertificate, Qt::LeftButton);
  EXPECT_EQ(script.ViewedIssuedTo, QStringList{QStringLiteral("HX Test Signer")});

  // A Cyrillic password is refused while security is on.
  dialog.gbSecuritySettings->setChecked(true);
  dialog.edUserPassword->setText(QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C"));
  script.Warnings.clear();
  QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(script.Warnings, QStringList{hxCoreLoadLocalizedResString(shxPDFPasswordCodePage)});
  // The accented letter is outside ASCII too, so the rule is about what the code page can hold and
  // not about plain ASCII.
  dialog.edUserPassword->setText(QStringLiteral("caf\u00E9"));
  QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ThxPSPDFReportExportOptions options;
  dialog.SaveOptions(options);
  EXPECT_EQ(options.SignatureOptions.Certificate, dialog.FileCertificate());
  EXPECT_EQ(options.SecurityOptions.UserPassword, QStringLiteral("caf\u00E9"));

  // Loaded again: the file's certificate is first in the store list and no password is asked.
  ThxPSPDFExportDialogForm again;
  // The certificate comes from the options and not from its file, so the count of password dialogs
  // must stay at four.
  again.LoadOptions(options);
  EXPECT_EQ(script.PasswordDialogs, 4);
  EXPECT_TRUE(again.lrbSignatureUseCertificateFromFile->isChecked());
  ASSERT_EQ(again.lvSystemStorage->topLevelItemCount(), 1);
  EXPECT_EQ(again.lvSystemStorage->topLevelItem(0)->text(0), QStringLiteral("HX Test Signer"));
  EXPECT_EQ(again.peSytemStorage->text(), QStringLiteral("HX Test Signer"));
}

// A wrong password for a ".pfx" file says so, and only that: typed into the file name and ended
// with Enter (which also presses OK), or chosen with the ellipsis button and followed by OK.
TEST(PDFExportDialog, AWrongPasswordIsTheOnlyMessage)
{
  HX_REQUIRE_X509_FIXTURES();
  const ThxX509Fixtures& f = hxX509Fixtures();
  for (bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed" : "chosen");
    // A new script and a new dialog for each way, so the counts and warnings start from nothing.
    TScript script;
    ThxPSPDFExportDialogForm dialog;
    dialog.LoadOptions(ThxPSPDFReportExportOptions());
    dialog.show();
    dialog.pcMain->setCurrentWidget(dialog.tbsSignature);
    dialog.lgSignatureSettings->setChecked(true);
    dialog.lrbSignatureUseCertificateFromFile->click();
    // Only one password is queued. If the file were asked about again, that dialog would be
    // cancelled for want of an answer, but it would still be counted and make the count two.
    script.Passwords = {QStringLiteral("wrong")};
    if (typed) {
      dialog.teSignatureCertificateFileName->setFocus();
      QTest::keyClicks(dialog.teSignatureCertificateFileName, f.File("rsa.pfx"));
      // The one key has two effects, ending the edit and pressing OK. Both meet the same unusable
      // file, yet only one message may come of it.
      QTest::keyClick(dialog.teSignatureCertificateFileName, Qt::Key_Return);
    } else {
      script.FileNames = {f.File("rsa.pfx")};
      QTest::mouseClick(dialog.FSignatureFileNameBrowseButton, Qt::LeftButton);
      // OK comes after the password has already failed, and it must neither ask again nor add a
      // message about the missing certificate.
      QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(script.PasswordDialogs, 1);
    // Joined with a bar, a second message would show in the failure text next to the first.
    EXPECT_EQ(script.Warnings.join(u'|'), QStringLiteral("The password is incorrect."));
    EXPECT_TRUE(dialog.FileCertificate().IsEmpty());
    // The right password then signs.
    script.Passwords = {QStringLiteral("secret")};
    script.FileNames = {f.File("rsa.pfx")};
    QTest::mouseClick(dialog.FSignatureFileNameBrowseButton, Qt::LeftButton);
    EXPECT_EQ(dialog.FileCertificate().IssuedTo(), QStringLiteral("HX Test Signer"));
  }
}

// Tests the selection window twice: called directly with a list of two certificates, then opened
// from the options dialog. The checks inside the window run in the OnSelectDialog handler, while
// the call that opened it is still waiting.
TEST(PDFExportDialog, TheSelectionWindowListsTheCertificatesAndChoosesOne)
{
  HX_REQUIRE_X509_FIXTURES();
  const ThxX509Fixtures& f = hxX509Fixtures();
  TScript script;
  const ThxX509Certificate signer(f.File("rsa.pfx"), QStringLiteral("secret"));
  const ThxX509Certificate leaf(f.File("chainlast.pfx"), QStringLiteral("secret"));
  const ThxX509CertificateList list{signer, leaf};

  // Rows with subject, issuer and validity; the given certificate is the row it starts on; a click
  // on the other row and OK choose that one; "View Certificate..." shows the current row.
  QStringList rows;
  // The handler works on the test's own variables by reference: it fills rows for the check made
  // after the window has closed.
  script.OnSelectDialog = [&](ThxX509CertificateSelectDialog& ADialog) {
    EXPECT_EQ(ADialog.windowTitle(), QStringLiteral("Title"));
    EXPECT_EQ(ADialog.lbMessage->text(), QStringLiteral("Message"));
    const QTreeWidget* view = ADialog.lvCertificates;
    EXPECT_EQ(view->headerItem()->text(0), QStringLiteral("Issued To"));
    EXPECT_EQ(view->headerItem()->text(3), QStringLiteral("Expiration Date"));
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      rows << QStringList{view->topLevelItem(i)->text(0), view->topLevelItem(i)->text(1)}.join(u'/');
    // The expected date is written in the locale of the machine running the test, so the check
    // does not depend on one date format.
    EXPECT_EQ(view->topLevelItem(1)->text(3), QLocale().toString(leaf.ValidTo().date(), QLocale::ShortFormat));
    // The call below passes leaf, the second of the list, so the window starts on row 1.
    EXPECT_EQ(ADialog.CurrentIndex(), 1);
    // The view is opened before the other row is clicked, so it must show the leaf and not the
    // signer.
    QTest::mouseClick(ADialog.btnViewCertificate, Qt::LeftButton);
    const QRect first = view->visualItemRect(view->topLevelItem(0));
    // The click goes to the viewport because visualItemRect gives its rectangle in viewport
    // coordinates.
    QTest::mouseClick(ADialog.lvCertificates->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(ADialog.CurrentIndex(), 0);
    QTest::mouseClick(ADialog.btnOk, Qt::LeftButton);
  };
  // This variable goes both ways: it names the starting row and receives the choice.
  ThxX509Certificate chosen = leaf;
  ASSERT_TRUE(hxX509SelectCertificate(list, QStringLiteral("Title"), QStringLiteral("Message"), nullptr, chosen));
  EXPECT_EQ(rows, (QStringList{QStringLiteral("HX Test Signer/HX Test Signer"), QStringLiteral("HX Leaf/HX Test CA")}));
  EXPECT_EQ(script.ViewedIssuedTo, QStringList{QStringLiteral("HX Leaf")});
  EXPECT_EQ(chosen, signer);
  // Cancel keeps the certificate; an empty list shows no window.
  script.OnSelectDialog = [](ThxX509CertificateSelectDialog& ADialog) { QTest::mouseClick(ADialog.btnCancel, Qt::LeftButton); };
  EXPECT_FALSE(hxX509SelectCertificate(list, QString(), QString(), nullptr, chosen));
  EXPECT_EQ(chosen, signer);
  // Replaces the cancelling handler, so a window shown for the empty list fails the test instead
  // of passing as cancelled.
  script.OnSelectDialog = [](ThxX509CertificateSelectDialog&) { ADD_FAILURE() << "no window for no certificates"; };
  EXPECT_FALSE(hxX509SelectCertificate({}, QString(), QString(), nullptr, chosen));

  // In the options dialog a click into the store's edit opens the window over the store list (the
  // options' own certificate here); choosing it makes it the store certificate that OK signs with.
  ThxPSPDFReportExportOptions options;
  options.SignatureOptions.Enabled = true;
  options.SignatureOptions.Certificate = leaf;
  ThxPSPDFExportDialogForm dialog;
  dialog.LoadOptions(options);
  dialog.show();
  dialog.pcMain->setCurrentWidget(dialog.tbsSignature);
  dialog.lrbSignatureUseCertificateFromSystemStore->click();
  int windows = 0;
  // The ASSERT in here leaves only the handler, not the test; the script then cancels the window
  // that is still open.
  script.OnSelectDialog = [&](ThxX509CertificateSelectDialog& ADialog) {
    ++windows;
    EXPECT_EQ(ADialog.windowTitle(), QStringLiteral("Select Certificate"));
    ASSERT_EQ(ADialog.lvCertificates->topLevelItemCount(), 1);
    EXPECT_EQ(ADialog.lvCertificates->topLevelItem(0)->text(0), QStringLiteral("HX Leaf"));
    QTest::keyClick(ADialog.lvCertificates, Qt::Key_Return);
    QTest::mouseClick(ADialog.btnOk, Qt::LeftButton);
  };
  // The window is opened, answered and closed within this click, so its result can be checked on
  // the next lines.
  QTest::mouseClick(dialog.peSytemStorage, Qt::LeftButton);
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(dialog.SystemCertificate(), leaf);
  EXPECT_EQ(dialog.peSytemStorage->text(), QStringLiteral("HX Leaf"));
  // Not while the file is chosen.
  dialog.lrbSignatureUseCertificateFromFile->click();
  // The same click must do nothing now, so the count of windows stays at one.
  QTest::mouseClick(dialog.peSytemStorage, Qt::LeftButton);
  EXPECT_EQ(windows, 1);
  dialog.lrbSignatureUseCertificateFromSystemStore->click();
  QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted) << script.Warnings.join(u'\n').toStdString();
  ThxPSPDFReportExportOptions saved;
  dialog.SaveOptions(saved);
  EXPECT_EQ(saved.SignatureOptions.Certificate, leaf);
}

// Runs the whole export with its options dialog, first cancelled and then accepted with encryption
// and a signature. The PDF is checked by outside tools where they are installed. After that, the
// link's own options and a saved settings file are searched for what the dialog was given.
TEST(PDFExportDialog, TheExportShowsTheDialogAndSignsAndKeepsNoPassword)
{
  HX_REQUIRE_X509_FIXTURES();
  const ThxX509Fixtures& f = hxX509Fixtures();
  TScript script;
  TCustomhxComponentPrinter printer;
  printer.AddLink(std::make_unique<TGridLink>());
  TBasehxReportLink& link = *printer.GetReportLink(0);
  // The link gets options of the PDF type here, which is what makes the static_cast further down
  // valid.
  link.SetPDFExportOptions(std::make_unique<ThxPSPDFReportExportOptions>());
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("dialog.pdf"));

  script.OnOptionsDialog = [](ThxPSPDFExportDialogForm&) {};  // left open: cancelled
  EXPECT_FALSE(printer.ExportToPDF(fileName, true));
  EXPECT_FALSE(QFile::exists(fileName));

  script.Passwords = {QStringLiteral("secret")};
  script.FileNames = {f.File("legacy.pfx")};
  // The browse click opens the password dialog on top of this one; the script's other hook answers
  // it with the queued password before the next line runs.
  script.OnOptionsDialog = [](ThxPSPDFExportDialogForm& ADialog) {
    ADialog.rbtnPageRanges->click();
    ADialog.edPageRanges->setText(QStringLiteral("1"));
    ADialog.gbSecuritySettings->setChecked(true);
    ADialog.edUserPassword->setText(QStringLiteral("userpass"));
    ADialog.edOwnerPassword->setText(QStringLiteral("ownerpass"));
    ADialog.lgSignatureSettings->setChecked(true);
    ADialog.lrbSignatureUseCertificateFromFile->click();
    QTest::mouseClick(ADialog.FSignatureFileNameBrowseButton, Qt::LeftButton);
    ADialog.teSignatureReason->setText(QStringLiteral("Checked"));
    QTest::mouseClick(ADialog.btnOk, Qt::LeftButton);
  };
  ASSERT_TRUE(printer.ExportToPDF(fileName, true));
  EXPECT_TRUE(script.Warnings.isEmpty()) << script.Warnings.join(QLatin1Char('\n')).toStdString();
  // The file is encrypted, so the tool needs the user password to open it. Where the tool is not
  // found, the check is left out.
  const ThxToolResult sig = hxRunTool(QStringLiteral("pdfsig"), {QStringLiteral("-upw"), QStringLiteral("userpass"), fileName});
  if (sig.Found) {
    EXPECT_TRUE(sig.Output.contains(QStringLiteral("Signature Validation: Signature is Valid."))) << sig.Output.toStdString();
  }
  // Opening with the owner password shows that the two passwords were kept apart in the file.
  const ThxToolResult show = hxRunTool(QStringLiteral("qpdf"), {QStringLiteral("--password=ownerpass"), QStringLiteral("--show-encryption"), fileName});
  if (show.Found) EXPECT_TRUE(show.Output.contains(QStringLiteral("Supplied password is owner password"))) << show.Output.toStdString();

  // The choices applied to that export only; the settings file holds no password either way.
  const auto* kept = static_cast<const ThxPSPDFReportExportOptions*>(link.PDFExportOptions());
  // The dialog had security on and both passwords filled in, yet the link's options must still be
  // as they were before the export.
  EXPECT_FALSE(kept->SecurityOptions.Enabled);
  EXPECT_TRUE(kept->SecurityOptions.UserPassword.isEmpty());
  auto options = std::make_unique<ThxPSPDFReportExportOptions>();
  // This time the passwords are put into the link's own options, so their absence from the file
  // comes from the way it is saved and not from there being none to save.
  options->SecurityOptions.Enabled = true;
  options->SecurityOptions.UserPassword = QStringLiteral("userpass");
  options->SecurityOptions.OwnerPassword = QStringLiteral("ownerpass");
  link.SetPDFExportOptions(std::move(options));
  const QString settings = dir.filePath(QStringLiteral("printing.ini"));
  printer.SaveToFile(settings);
  QFile file(settings);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  // In whatever encoding the file keeps its texts.
  auto holds = [&](const QString& AText) {
    // utf16() gives code units in the machine's byte order, two bytes each, and the copy below has
    // each pair swapped. On a little-endian machine "us" is 75 00 73 00 and its copy 00 75 00 73,
    // so both UTF-16 orders are searched besides UTF-8.
    QByteArray utf16(reinterpret_cast<const char*>(AText.utf16()), AText.size() * 2);
    QByteArray swapped = utf16;
    for (qsizetype i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    return saved.contains(AText.toUtf8()) || saved.contains(utf16) || saved.contains(swapped);
  };
  // A text that must be there is looked for first. It proves that the search can read this file's
  // encoding; otherwise the two checks below would pass on a file in which nothing can be found.
  EXPECT_TRUE(holds(QStringLiteral("SecurityOptions")));
  EXPECT_FALSE(holds(QStringLiteral("userpass")));
  EXPECT_FALSE(holds(QStringLiteral("ownerpass")));
}

}  // namespace
