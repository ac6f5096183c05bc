#include "app/application.h"

#include "app/pdf_export_dialog.h"
#include "app/spreadsheet_design_window.h"
#include "app/user_prompts.h"
#include "platform/core/hx_exception.h"
#include "printing/pdf/pdf_export.h"
#include "printing/printing_units.h"
#include "printing/ps_emf_player.h"
#include "printing/spreadsheet/ps_spreadsheet_link.h"
#include "spreadsheet/core/view/spreadsheet_container_view_infos.h"
#include "spreadsheet/dialogs/spreadsheet_dialogs.h"
#include "spreadsheet/formats/text/html_format.h"
#include "spreadsheet/spreadsheet_units.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFontMetrics>
#include <QString>
#include <QUrl>

ThxApplication::ThxApplication(int& argc, char** argv) : QApplication(argc, argv)
{
  SetUpNames();
}

void ThxApplication::SetUpNames()
{
  QCoreApplication::setOrganizationName(QStringLiteral("Orvan"));
  QCoreApplication::setApplicationName(QStringLiteral("HX5Preview"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("HX5 Preview"));
}

void ThxApplication::HandleException(QWidget* AParent, std::exception_ptr AException)
{
  if (!AException) return;
  QString text;
  try {
    std::rethrow_exception(AException);
  } catch (const EhxAbort&) {
    return;
  } catch (const EhxException& e) {
    text = e.Message();
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
    text = QStringLiteral("Unknown error");
  }
  try {
    hxUserPrompts().ShowError(AParent, text);
  } catch (...) {
    // A failing message box has nobody left to tell.
  }
}

int hxWindowTitleWidth(const QWidget& AWindow)
{
  // The title bar shows the title, the program's name after it, and its buttons.
  QFont font = AWindow.font();
  font.setBold(true);
  const QString shown = AWindow.windowTitle() + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
  return QFontMetrics(font).horizontalAdvance(shown) + 120;
}

namespace {

// A dialog narrower than its title bar's text is widened, so that the title shows whole.
void FitDialogToItsTitle(QObject* AReceiver)
{
  auto* dialog = qobject_cast<QDialog*>(AReceiver);
  if (!dialog || !dialog->isWindow() || dialog->windowTitle().isEmpty()) return;
  const int width = hxWindowTitleWidth(*dialog);
  if (dialog->width() >= width) return;
  if (dialog->maximumWidth() < width) dialog->setMaximumWidth(width);
  dialog->resize(width, dialog->height());
}

}  // namespace

bool ThxApplication::notify(QObject* AReceiver, QEvent* AEvent)
{
  try {
    if (AEvent->type() == QEvent::Show) FitDialogToItsTitle(AReceiver);
    return QApplication::notify(AReceiver, AEvent);
  } catch (...) {
    HandleException(activeWindow(), std::current_exception());
    return false;
  }
}

void hxRegisterProgramUnits()
{
  RegisterSpreadsheetUnits();
  RegisterSpreadsheetDialogs();
  RegisterPrintingUnits();
  RegisterSpreadSheetReportLinks();
  RegisterSpreadSheetDesignWindow();
  // The printed sheet draws its objects as the screen paints them.
  hxSetSpreadSheetReportContainerImage(
    [](ThxSpreadSheetContainer& AContainer, const TRect& ABounds) { return hxSpreadSheetPaintContainerImage(AContainer, ABounds, true); });
  // Their texts print as text.
  hxSetSpreadSheetReportContainerTextImage(
    [](ThxSpreadSheetContainer& AContainer, const TRect& ABounds, ThxSpreadSheetReportContainerText& AText) {
      ThxSpreadSheetContainerText text;
      QImage image = hxSpreadSheetPaintContainerImage(AContainer, ABounds, true, &text);
      AText.Text = text.Text;
      AText.Font = text.Font;
      AText.Bounds = text.Bounds;
      AText.AlignX = text.Flags & Qt::AlignRight ? taRight : text.Flags & Qt::AlignHCenter ? taCenterX : taLeft;
      AText.AlignY = text.Flags & Qt::AlignBottom ? taBottom : text.Flags & Qt::AlignVCenter ? taCenterY : taTop;
      return image;
    });
  // So do the pictures of copied objects and of saved web pages, whatever the object's kind.
  hxSpreadSheetSetContainerRenderer([](ThxSpreadSheetContainer* AContainer, const QSize& ASize) {
    return hxSpreadSheetPaintContainerImage(*AContainer, TRect(0, 0, ASize.width(), ASize.height()));
  });
  // Metafile pictures show through the printing system's player.
  hxSpreadSheetSetMetaFileRenderer(hxPSRenderMetaFile);
  RegisterPDFExport();
  RegisterPDFExportDialog();
  // "Open After Export": the desktop's application for PDF documents.
  hxPSOpenExportedDocumentProc() = [](const QString& AFileName) { QDesktopServices::openUrl(QUrl::fromLocalFile(AFileName)); };
  // What an export or a print warns of after it is done (damaged pictures) goes to the window's prompts.
  hxPSShowWarningProc() = [](const QString& AText) { hxUserPrompts().ShowWarning(QApplication::activeWindow(), AText); };
}

void hxUnregisterProgramUnits()
{
  hxPSShowWarningProc() = nullptr;
  hxPSOpenExportedDocumentProc() = nullptr;
  UnregisterPDFExportDialog();
  UnregisterPDFExport();
  hxSpreadSheetSetContainerRenderer(nullptr);
  hxSpreadSheetSetMetaFileRenderer(nullptr);
  hxSetSpreadSheetReportContainerTextImage(nullptr);
  hxSetSpreadSheetReportContainerImage(nullptr);
  UnregisterSpreadSheetDesignWindow();
  UnregisterSpreadSheetReportLinks();
  UnregisterPrintingUnits();
  UnregisterSpreadsheetDialogs();
  UnregisterSpreadsheetUnits();
}
