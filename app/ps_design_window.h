// The design window base of the printing system: a link's settings edited in place, with OK, Cancel
// (the link goes back to how it was when the window opened or when Apply was last pressed), Apply
// (enabled while there are changes), "Restore &Original" (the settings the window opened with),
// "&Restore Defaults" (the link's defaults) and the report's title and footnotes. Descendants add
// the link's own pages and load their controls in LoadControls.
#pragma once

#include "printing/ps_properties.h"

#include <QDialog>

class QComboBox;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class TBasehxReportLink;
struct ThxReportTitle;

class ThxPSReportLinkDesignWindow : public QDialog {
public:
  ThxPSReportLinkDesignWindow(TBasehxReportLink& ALink, QWidget* AParent = nullptr);
  ~ThxPSReportLinkDesignWindow() override;

  TBasehxReportLink& ReportLink() const { return FLink; }
  bool Modified() const { return FModified; }
  // Shows the window modally; true when it closed with OK after changes.
  bool Execute();

  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnRestoreOriginal = nullptr;
  QPushButton* btnRestoreDefaults = nullptr;
  QPushButton* btnTitle = nullptr;
  QPushButton* btnFootnotes = nullptr;

  void done(int AResult) override;

protected:
  // Where descendants put their pages (above the buttons).
  QHBoxLayout* ClientLayout() const { return FClient; }
  // Takes every control's value from the link (the change handlers stay quiet meanwhile).
  void Load();
  virtual void LoadControls() {}
  virtual void UpdateControlsState() {}
  // Something was edited: Apply is enabled.
  void SetModified(bool AValue);
  bool Loading() const { return FLoading; }

private:
  void Apply();
  void Restore(const ThxPSPropertyWriter& ASettings);
  void EditTitle(bool AFootnotes);

  TBasehxReportLink& FLink;
  ThxPSPropertyWriter FOriginal;  // when the window opened
  ThxPSPropertyWriter FApplied;   // when Apply was last pressed (Cancel goes back here)
  bool FModified = false;
  bool FChangedSinceOpen = false;
  bool FAppliedSinceOpen = false;
  bool FLoading = false;
  QHBoxLayout* FClient = nullptr;
};

// The title or footnotes of a report: their text and where they print.
class ThxPSReportTitleDialog : public QDialog {
public:
  ThxPSReportTitleDialog(const ThxReportTitle& ATitle, bool AFootnotes, QWidget* AParent = nullptr);
  void AssignTo(ThxReportTitle& ATitle) const;
  QPlainTextEdit* edText = nullptr;
  QComboBox* cbMode = nullptr;
};
