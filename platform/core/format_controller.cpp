/*
 * Holds one copy of the user's format settings, made on first request, and tells registered
 * listeners when it is replaced. A locale change comes in as an event on the application object;
 * the relay's filter turns it into Refresh, which swaps the copy and then notifies. The relay is
 * hooked up by AddListener, so reading the settings alone installs nothing.
 */
#include "platform/core/format_controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>

// Watches the application object for locale changes.
class TkxFormatController::TRelay : public QObject {
public:
  explicit TRelay(TkxFormatController& AController) : FController(AController) {}

  bool eventFilter(QObject* AWatched, QEvent* AEvent) override
  {
    if (AEvent->type() == QEvent::LocaleChange && AWatched == QCoreApplication::instance()) FController.Refresh();
    // Returning false lets the event travel on to its receiver.
    return false;
  }

private:
  TkxFormatController& FController;
};

TkxFormatController& TkxFormatController::Instance()
{
  static TkxFormatController instance;
  return instance;
}

TkxFormatController::TkxFormatController() = default;
TkxFormatController::~TkxFormatController() = default;

void TkxFormatController::InstallRelay()
{
  // The QPointer empties itself when the application deletes the relay, so a later application
  // object gets a new one.
  if (FRelay) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  auto* relay = new TRelay(*this);
  relay->setParent(app);  // goes with the application
  app->installEventFilter(relay);
  FRelay = relay;
}

void TkxFormatController::AddListener(IkxFormatControllerListener* AListener)
{
  InstallRelay();
  if (AListener && std::find(FListeners.begin(), FListeners.end(), AListener) == FListeners.end())
    FListeners.push_back(AListener);
}

void TkxFormatController::RemoveListener(IkxFormatControllerListener* AListener)
{
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), AListener), FListeners.end());
}

const FormatSettings& TkxFormatController::Settings()
{
  if (!FSettings) FSettings = std::make_unique<FormatSettings>(hxGetUserFormatSettings());
  return *FSettings;
}

void TkxFormatController::SetSettings(const FormatSettings& ASettings)
{
  // The old record is freed here, so references from earlier Settings() calls end.
  FSettings = std::make_unique<FormatSettings>(ASettings);
  NotifyListeners();
}

void TkxFormatController::Refresh()
{
  // Must precede the copy, or the old reading would be copied again.
  hxRefreshUserFormatSettings();
  FSettings = std::make_unique<FormatSettings>(hxGetUserFormatSettings());
  NotifyListeners();
}

void TkxFormatController::NotifyListeners()
{
  // A listener may come or go while the others are told.
  const std::vector<IkxFormatControllerListener*> listeners = FListeners;
  // Listeners added during the round are not told until the next change.
  for (IkxFormatControllerListener* listener : listeners)
    if (std::find(FListeners.begin(), FListeners.end(), listener) != FListeners.end()) listener->FormatChanged();
}
