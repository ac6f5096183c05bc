// The process-wide format controller: holds the format settings of the user's locale and tells its
// listeners when they change. It relays the application's QEvent::LocaleChange (the system's
// regional settings changed): the settings are read again and every listener is told.
#pragma once

#include "platform/core/format_settings.h"

#include <QPointer>

#include <memory>
#include <vector>

// Told after the process-wide format settings changed. Not reference-counted: a listener removes
// itself before it goes.
class IkxFormatControllerListener {
public:
  virtual void FormatChanged() = 0;

protected:
  ~IkxFormatControllerListener() = default;
};

class TkxFormatController {
public:
  static TkxFormatController& Instance();

  TkxFormatController(const TkxFormatController&) = delete;
  TkxFormatController& operator=(const TkxFormatController&) = delete;

  void AddListener(IkxFormatControllerListener* AListener);
  void RemoveListener(IkxFormatControllerListener* AListener);

  // The process-wide settings: the user's locale, read on first use and again on each change.
  const FormatSettings& Settings();
  // Replaces the settings and tells the listeners (an application applying its own settings; tests).
  void SetSettings(const FormatSettings& ASettings);
  // Reads the user's settings again and tells the listeners (what a locale change does).
  void Refresh();

private:
  class TRelay;

  TkxFormatController();
  ~TkxFormatController();
  void InstallRelay();
  void NotifyListeners();

  std::vector<IkxFormatControllerListener*> FListeners;
  std::unique_ptr<FormatSettings> FSettings;
  QPointer<QObject> FRelay;  // a child of the application object
};
