#include "app/hx5_preview_main_form.h"

#include "app/application.h"
#include "app/user_prompts.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <functional>

THX5PreviewMainForm::THX5PreviewMainForm(QWidget* AParent) : QMainWindow(AParent)
{
  setWindowTitle(QStringLiteral("HX5 Preview"));
  resize(874, 531);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  sbMain = new QStatusBar(this);
  sbMain->setObjectName(QStringLiteral("sbMain"));
  setStatusBar(sbMain);
  sbMain->setVisible(false);

  // The printing windows answer the printing system's commands while the window lives.
  FPrintingDialogs.Parent = this;
  FPreviousPrintingDialogs = hxPSPrintingDialogs();
  hxSetPSPrintingDialogs(&FPrintingDialogs);

  actPageSetup = CreateAction("actPageSetup", QStringLiteral("Page &Setup"), {}, QStringLiteral("Page Setup"),
                              QStringLiteral("page_setup"), [this] { actPageSetupExecute(); });
  actPreview = CreateAction("actPreview", QStringLiteral("Print Pre&view"), {}, QStringLiteral("Print Preview"),
                            QStringLiteral("preview"), [this] { actPreviewExecute(); });
  actPrint = CreateAction("actPrint", QStringLiteral("&Print"), {}, QStringLiteral("Print"), QStringLiteral("print"),
                          [this] { actPrintExecute(); });
  actDesigner = CreateAction("actDesigner", QStringLiteral("Printing &Designer"), {}, QStringLiteral("Printing Designer"),
                             QStringLiteral("designer"), [this] { actDesignerExecute(); });
  actImageAntiAliasing = CreateAction("actImageAntiAliasing", QStringLiteral("Image Anti-Aliasing"), {},
                                      QStringLiteral("Improve the quality of resized images"),
                                      QStringLiteral("anti_aliasing"), [this] { actImageAntiAliasingExecute(); });
  actImageAntiAliasing->setCheckable(true);
  actImageAntiAliasing->setChecked(true);
  FComponentPrinter->ImageAntiAliasing = true;

  actExit = CreateAction("actExit", QStringLiteral("E&xit"), QKeySequence(Qt::ALT | Qt::Key_X),
                         QStringLiteral("Press to quit the demo-program"), QStringLiteral("exit"),
                         [this] { actExitExecute(); });
  actAbout = CreateAction("actAbout", QStringLiteral("&About this demo"), {},
                          QStringLiteral("Displays the brief description of the current demo features"),
                          QStringLiteral("about"), [this] { actAboutExecute(); });

  ToolBar1 = new QToolBar(QStringLiteral("ToolBar1"), this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  addToolBar(Qt::TopToolBarArea, ToolBar1);
  ToolBar1->addAction(actPageSetup);
  ToolBar1->addAction(actPreview);
  ToolBar1->addAction(actPrint);
  ToolBar1->addAction(actDesigner);
  ToolBar1->addAction(actImageAntiAliasing);
  ToolBar1->addSeparator();

  miFile = menuBar()->addMenu(QStringLiteral("&File"));
  miFile->setObjectName(QStringLiteral("miFile"));
  miFile->addAction(actPageSetup);
  miFile->addAction(actPreview);
  miFile->addAction(actPrint);
  miFileExitSeparator = miFile->addSeparator();
  miFile->addAction(actExit);

  miOptions = menuBar()->addMenu(QStringLiteral("&Options"));
  miOptions->setObjectName(QStringLiteral("miOptions"));
  // The designer's menu item is there but not shown (the toolbar button is).
  miDesigner = miOptions->addAction(actDesigner->text());
  miDesigner->setObjectName(QStringLiteral("miDesigner"));
  miDesigner->setVisible(false);
  connect(miDesigner, &QAction::triggered, actDesigner, &QAction::trigger);
  miOptions->addAction(actImageAntiAliasing);
  miPreviewDialogStyle = miOptions->addMenu(QStringLiteral("Preview Dialog Style"));
  miPreviewDialogStyle->menuAction()->setVisible(false);
  miDialogsLookAndFeel = miOptions->addMenu(QStringLiteral("Dialogs LookAndFeel"));
  miDialogsLookAndFeel->menuAction()->setVisible(false);

  miHelp = menuBar()->addMenu(QStringLiteral("&Help"));
  miHelp->setObjectName(QStringLiteral("miHelp"));
  miAbout = miHelp->addAction(QStringLiteral("&About..."));
  miAbout->setObjectName(QStringLiteral("miAbout"));
  miAbout->setToolTip(actAbout->toolTip());
  miAbout->setStatusTip(actAbout->statusTip());
  connect(miAbout, &QAction::triggered, actAbout, &QAction::trigger);
}

THX5PreviewMainForm::~THX5PreviewMainForm()
{
  if (hxPSPrintingDialogs() == &FPrintingDialogs) hxSetPSPrintingDialogs(FPreviousPrintingDialogs);
}

void THX5PreviewMainForm::actExitExecute() { close(); }

void THX5PreviewMainForm::actPageSetupExecute() { FComponentPrinter->PageSetup(); }

void THX5PreviewMainForm::actPreviewExecute() { FComponentPrinter->Preview(true); }

void THX5PreviewMainForm::actPrintExecute() { FComponentPrinter->Print(true); }

void THX5PreviewMainForm::actDesignerExecute() { FComponentPrinter->DesignReport(); }

void THX5PreviewMainForm::actImageAntiAliasingExecute()
{
  FComponentPrinter->ImageAntiAliasing = actImageAntiAliasing->isChecked();
}

void THX5PreviewMainForm::actAboutExecute() { hxUserPrompts().ShowMessage(this, AboutText()); }

QAction* THX5PreviewMainForm::CreateActionCore(const char* AName, const QString& ACaption, const QKeySequence& AShortcut,
                                               const QString& AHint, const QString& AImage)
{
  auto* action = new QAction(ACaption, this);
  action->setObjectName(QString::fromLatin1(AName));
  if (!AShortcut.isEmpty()) {
    action->setShortcut(AShortcut);
    action->setShortcutContext(Qt::WindowShortcut);
  }
  if (!AHint.isEmpty()) {
    action->setToolTip(AHint);
    action->setStatusTip(AHint);
  }
  if (!AImage.isEmpty()) action->setIcon(QIcon(QStringLiteral(":/app/images/%1.svg").arg(AImage)));
  addAction(action);  // shortcuts work while the menu bar is closed
  return action;
}

void THX5PreviewMainForm::BindCommand(QAction* AAction, std::function<void()> AExecute)
{
  connect(AAction, &QAction::triggered, this, [this, execute = std::move(AExecute)] { hxRunCommand(this, execute); });
}
