// What the window's tests share: prompts answered from a script, a temporary home folder, and a
// window started with a command line.
#pragma once

#include "app/spreadsheet_rl_form.h"
#include "app/user_prompts.h"
#include "tests/test_support.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>

// Installed for its lifetime: records every message and answers every question from its queues
// (an unanswered question is cancelled).
class ThxScriptedUserPrompts : public IhxUserPrompts {
public:
  ThxScriptedUserPrompts() : FPrevious(hxSetUserPrompts(this)) {}
  ~ThxScriptedUserPrompts() override { hxSetUserPrompts(FPrevious); }

  QStringList Errors, Messages, Warnings, SaveQuestions;
  std::deque<bool> WarningAnswers;
  std::deque<ThxSaveChangesAnswer> SaveAnswers;
  std::deque<QString> FileNames;
  // The filter entries the user chooses in the save dialogs (an empty one keeps the entry shown).
  std::deque<QString> ChosenFilters;
  QString LastFilter, LastDefaultSuffix, LastSelectedFilter, LastProposed;

  void ShowError(QWidget*, const QString& AText) override { Errors << AText; }
  void ShowMessage(QWidget*, const QString& AText) override { Messages << AText; }
  void ShowWarning(QWidget*, const QString& AText) override { Warnings << AText; }
  bool ConfirmWarning(QWidget*, const QString& AText) override
  {
    Warnings << AText;
    return Pop(WarningAnswers, false);
  }
  ThxSaveChangesAnswer AskSaveChanges(QWidget*, const QString& AText) override
  {
    SaveQuestions << AText;
    return Pop(SaveAnswers, scaCancel);
  }
  QString GetOpenFileName(QWidget*, const QString& AFilter) override
  {
    LastFilter = AFilter;
    return Pop(FileNames, QString());
  }
  QString GetSaveFileName(QWidget*, const QString& AFilter, const QString& ADefaultSuffix, QString* ASelectedFilter,
                          const QString& AProposed) override
  {
    LastFilter = AFilter;
    LastDefaultSuffix = ADefaultSuffix;
    LastSelectedFilter = ASelectedFilter ? *ASelectedFilter : QString();
    LastProposed = AProposed;
    const QString chosen = Pop(ChosenFilters, QString());
    if (ASelectedFilter && !chosen.isEmpty()) *ASelectedFilter = chosen;
    return Pop(FileNames, QString());
  }

private:
  template <class T>
  static T Pop(std::deque<T>& AQueue, T ADefault)
  {
    if (AQueue.empty()) return ADefault;
    T value = AQueue.front();
    AQueue.pop_front();
    return value;
  }
  IhxUserPrompts* FPrevious;
};

// Points HOME at a fresh folder (and drops XDG_CONFIG_HOME) for its lifetime, so that the settings
// folder lies inside it.
class ThxTemporaryHome {
public:
  ThxTemporaryHome()
  {
    Save("HOME", FHome);
    Save("XDG_CONFIG_HOME", FConfigHome);
    ::setenv("HOME", QFile::encodeName(FDir.path()).constData(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ~ThxTemporaryHome()
  {
    Restore("HOME", FHome);
    Restore("XDG_CONFIG_HOME", FConfigHome);
  }
  QString Path() const { return FDir.path(); }
  QString SettingsFolder() const { return FDir.path() + QStringLiteral("/.config/Orvan/HX5Preview"); }
  QString SettingsFile() const { return SettingsFolder() + QStringLiteral("/HX5Preview.pso"); }

private:
  static void Save(const char* AName, std::optional<QByteArray>& AValue)
  {
    if (const char* value = std::getenv(AName)) AValue = QByteArray(value);
  }
  static void Restore(const char* AName, const std::optional<QByteArray>& AValue)
  {
    if (AValue)
      ::setenv(AName, AValue->constData(), 1);
    else
      ::unsetenv(AName);
  }
  QTemporaryDir FDir;
  std::optional<QByteArray> FHome, FConfigHome;
};

// The program's own path, then AArguments.
inline QStringList CommandLine(const QStringList& AArguments = {})
{
  return QStringList{QStringLiteral("/opt/hx/hxspreadsheet")} + AArguments;
}

inline QByteArray FileBytes(const QString& AFileName)
{
  QFile file(AFileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFile(const QString& AFileName, const QByteArray& ABytes)
{
  QDir().mkpath(QFileInfo(AFileName).absolutePath());
  QFile file(AFileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(ABytes);
}
