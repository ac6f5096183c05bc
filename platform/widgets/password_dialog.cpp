#include "platform/widgets/password_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QPushButton>
#include <QVBoxLayout>

const hxResourceString shxPasswordDialogCaption{"shxPasswordDialogCaption", QStringLiteral("Password Protection")};
const hxResourceString shxPasswordDialogCaptionConfirm{"shxPasswordDialogCaptionConfirm", QStringLiteral("Confirm Password")};
const hxResourceString shxPasswordDialogPassword{"shxPasswordDialogPassword", QStringLiteral("&Enter password:")};
const hxResourceString shxPasswordDialogPasswordConfirmation{"shxPasswordDialogPasswordConfirmation", QStringLiteral("Reenter &password to proceed:")};
const hxResourceString shxPasswordDialogPasswordNotes{
  "shxPasswordDialogPasswordNotes",
  QStringLiteral("Caution: If you lose or forget the password, it cannot be recovered. It's recommended that you keep it in a safe place.")};
const hxResourceString shxPasswordDialogPasswordNotMatch{"shxPasswordDialogPasswordNotMatch", QStringLiteral("The passwords do not match.")};
const hxResourceString shxPasswordDialogButtonOK{"shxPasswordDialogButtonOK", QStringLiteral("OK")};
const hxResourceString shxPasswordDialogButtonCancel{"shxPasswordDialogButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxX509CertificatePasswordDialogCaption{"shxX509CertificatePasswordDialogCaption", QStringLiteral("Private Key Protection")};
const hxResourceString shxX509CertificatePasswordDialogPasswordNotes{
  "shxX509CertificatePasswordDialogPasswordNotes", QStringLiteral("To maintain security, the private key was protected with a password.")};
const hxResourceString shxX509CertificatePasswordDialogPassword{"shxX509CertificatePasswordDialogPassword", QStringLiteral("Enter password:")};

const QString hxCoreLibraryProductName = QStringLiteral("ZuvirarAzazedIvivu Core Library");

namespace {

void AddPasswordDialogTexts(ThxProductResourceStrings& AProduct)
{
  for (const hxResourceString* text :
       {&shxPasswordDialogCaption, &shxPasswordDialogCaptionConfirm, &shxPasswordDialogPassword, &shxPasswordDialogPasswordConfirmation,
        &shxPasswordDialogPasswordNotes, &shxPasswordDialogPasswordNotMatch, &shxPasswordDialogButtonOK, &shxPasswordDialogButtonCancel,
        &shxX509CertificatePasswordDialogCaption, &shxX509CertificatePasswordDialogPasswordNotes, &shxX509CertificatePasswordDialogPassword})
    AProduct.Add(text);
}

QString Text(const hxResourceString& AText) { return hxCoreLoadLocalizedResString(AText); }

}  // namespace

void RegisterPasswordDialogTexts() { hxResourceStringsRepository().RegisterProduct(hxCoreLibraryProductName, &AddPasswordDialogTexts); }

void UnregisterPasswordDialogTexts() { hxResourceStringsRepository().UnRegisterProduct(hxCoreLibraryProductName, &AddPasswordDialogTexts); }

// ---------------------------------------------------------------------------------------------

std::function<void(QWidget*, const QString&)>& ThxPasswordDialogForm::ShowWarning()
{
  static std::function<void(QWidget*, const QString&)> show = [](QWidget* AParent, const QString& AText) {
    QMessageBox::warning(AParent, QApplication::applicationDisplayName(), AText, QMessageBox::Ok);
  };
  return show;
}

std::function<void(ThxPasswordDialogForm*)>& ThxPasswordDialogForm::OnShowModal()
{
  static std::function<void(ThxPasswordDialogForm*)> hook;
  return hook;
}

ThxPasswordDialogForm::ThxPasswordDialogForm(QWidget* AOwner) : QDialog(AOwner)
{
  setObjectName(QStringLiteral("ThxPasswordDialogForm"));
  setModal(true);
  FLayout = new QVBoxLayout(this);
  liPassword = new QLabel(this);
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  liPassword->setBuddy(edPassword);
  liRepeatPassword = new QLabel(this);
  edRepeatPassword = new QLineEdit(this);
  edRepeatPassword->setObjectName(QStringLiteral("edRepeatPassword"));
  edRepeatPassword->setEchoMode(QLineEdit::Password);
  liRepeatPassword->setBuddy(edRepeatPassword);
  liNotes = new QLabel(this);
  liNotes->setWordWrap(true);
  FLayout->addWidget(liPassword);
  FLayout->addWidget(edPassword);
  FLayout->addWidget(liRepeatPassword);
  FLayout->addWidget(edRepeatPassword);
  FLayout->addWidget(liNotes);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk = new QPushButton(this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  FLayout->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  SetRepeatVisible(false);
  setWindowTitle(Text(shxPasswordDialogCaption));
}

void ThxPasswordDialogForm::SetRepeatVisible(bool AValue)
{
  FRepeatVisible = AValue;
  liRepeatPassword->setVisible(AValue);
  edRepeatPassword->setVisible(AValue);
}

QString ThxPasswordDialogForm::GetPasswordNotMatchMessage() const { return Text(shxPasswordDialogPasswordNotMatch); }

void ThxPasswordDialogForm::LoadTranslation()
{
  const bool confirmation = FMode == ThxPasswordDialogFormMode::pdmConfirmation;
  setWindowTitle(Text(confirmation ? shxPasswordDialogCaptionConfirm : shxPasswordDialogCaption));
  liPassword->setText(Text(confirmation ? shxPasswordDialogPasswordConfirmation : shxPasswordDialogPassword));
  liRepeatPassword->setText(Text(shxPasswordDialogPasswordConfirmation));
  liNotes->setText(Text(shxPasswordDialogPasswordNotes));
  btnCancel->setText(Text(shxPasswordDialogButtonCancel));
  btnOk->setText(Text(shxPasswordDialogButtonOK));
}

void ThxPasswordDialogForm::Initialize(ThxPasswordDialogFormMode AMode)
{
  FMode = AMode;
  liNotes->setVisible(AMode == ThxPasswordDialogFormMode::pdmConfirmation);
  SetRepeatVisible(AMode == ThxPasswordDialogFormMode::pdmNew);
  if (AMode != ThxPasswordDialogFormMode::pdmNew) {
    // The reveal button shows the typed characters while it is down.
    QAction* reveal = edPassword->addAction(style()->standardIcon(QStyle::SP_DialogHelpButton), QLineEdit::TrailingPosition);
    reveal->setObjectName(QStringLiteral("actReveal"));
    reveal->setCheckable(true);
    connect(reveal, &QAction::toggled, this, [this](bool AOn) {
      edPassword->setEchoMode(AOn ? QLineEdit::Normal : QLineEdit::Password);
      edRepeatPassword->setEchoMode(edPassword->echoMode());
    });
  }
  LoadTranslation();
  edPassword->setFocus();
}

void ThxPasswordDialogForm::done(int AResult)
{
  if (AResult == QDialog::Accepted && FMode == ThxPasswordDialogFormMode::pdmNew) {
    if (FRepeatVisible) {
      if (edPassword->text() != edRepeatPassword->text()) {
        ShowWarning()(this, Text(shxPasswordDialogPasswordNotMatch));
        return;
      }
    } else if (!edPassword->text().isEmpty() && edPassword->text() != FPassword) {
      // A new password has to be typed a second time.
      SetRepeatVisible(true);
      liPassword->setVisible(false);
      edPassword->setVisible(false);
      edRepeatPassword->setFocus();
      return;
    }
  }
  if (AResult == QDialog::Accepted) FPassword = edPassword->text();
  QDialog::done(AResult);
}

template <class T>
bool ThxPasswordDialogForm::ExecuteDialog(QWidget* AOwner, ThxPasswordDialogFormMode AMode, QString& APassword, const QString& ACaption)
{
  T dialog(AOwner);
  dialog.Initialize(AMode);
  if (!ACaption.isEmpty()) dialog.setWindowTitle(ACaption);
  if (!APassword.isEmpty()) dialog.edPassword->setText(APassword);
  dialog.FPassword = APassword;
  if (OnShowModal()) OnShowModal()(&dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  APassword = dialog.edPassword->text();
  return true;
}

bool ThxPasswordDialogForm::Execute(QWidget* AOwner, ThxPasswordDialogFormMode AMode, QString& APassword, const QString& ACaption)
{
  return ExecuteDialog<ThxPasswordDialogForm>(AOwner, AMode, APassword, ACaption);
}

bool ThxPasswordDialogForm::ExecuteConfirmation(QWidget* AOwner, const QString& APassword)
{
  QString entered;
  if (!Execute(AOwner, ThxPasswordDialogFormMode::pdmConfirmation, entered)) return false;
  if (entered != APassword) {
    ShowWarning()(AOwner, Text(shxPasswordDialogPasswordNotMatch));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------

ThxX509CertificatePasswordDialogForm::ThxX509CertificatePasswordDialogForm(QWidget* AOwner) : ThxPasswordDialogForm(AOwner)
{
  setObjectName(QStringLiteral("ThxX509CertificatePasswordDialogForm"));
  // The notes and a separator come first.
  FLayout->removeWidget(liNotes);
  FLayout->insertWidget(0, liNotes);
  liSeparator = new QFrame(this);
  liSeparator->setFrameShape(QFrame::HLine);
  liSeparator->setFrameShadow(QFrame::Sunken);
  FLayout->insertWidget(1, liSeparator);
}

bool ThxX509CertificatePasswordDialogForm::Execute(QWidget* AOwner, QString& APassword)
{
  return ExecuteDialog<ThxX509CertificatePasswordDialogForm>(AOwner, ThxPasswordDialogFormMode::pdmQuery, APassword, QString());
}

void ThxX509CertificatePasswordDialogForm::LoadTranslation()
{
  ThxPasswordDialogForm::LoadTranslation();
  setWindowTitle(Text(shxX509CertificatePasswordDialogCaption));
  liPassword->setText(Text(shxX509CertificatePasswordDialogPassword));
  liNotes->setText(Text(shxX509CertificatePasswordDialogPasswordNotes));
}

void ThxX509CertificatePasswordDialogForm::Initialize(ThxPasswordDialogFormMode)
{
  ThxPasswordDialogForm::Initialize(ThxPasswordDialogFormMode::pdmQuery);
  liNotes->setVisible(true);
}
