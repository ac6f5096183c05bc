// What the control needs of its undo history. The history (recording actions and commands, undo
// and redo) derives from this base; the control owns it and only locks, clears and asks it here.
#pragma once

#include "spreadsheet/core/model/workbook/spreadsheet_persistent_objects.h"

class ThxSpreadSheetCustomHistory : public ThxSpreadSheetPersistentObject {
public:
  using ThxSpreadSheetPersistentObject::ThxSpreadSheetPersistentObject;

  // Suppresses recording while the lock count is above 0.
  virtual void Lock() { ++FLockCount; }
  virtual void Unlock() { if (FLockCount > 0) --FLockCount; }
  bool IsLocked() const { return FLockCount > 0; }
  // Suppresses recording while the count is above 0, without clearing the history afterwards
  // (packing and other housekeeping inside an operation record nothing).
  void Suspend() { ++FSuspendCount; }
  void Resume() { if (FSuspendCount > 0) --FSuspendCount; }
  bool IsSuspended() const { return FSuspendCount > 0; }
  // Forgets every undo and redo action.
  virtual void Clear() {}
  // Whether a model operation should record its commands now (never in this base).
  virtual bool CanAddCommand() const { return false; }
  // Upper bound of undo plus redo actions; 0 means unlimited; negative values become 0.
  int MaxActionCount() const { return FMaxActionCount; }
  virtual void SetMaxActionCount(int AValue) { FMaxActionCount = AValue < 0 ? 0 : AValue; }

protected:
  int FLockCount = 0;
  int FSuspendCount = 0;
  int FMaxActionCount = 0;
};

// Suspends recording for a scope.
class ThxSpreadSheetHistorySuspend {
public:
  explicit ThxSpreadSheetHistorySuspend(ThxSpreadSheetCustomHistory& AHistory) : FHistory(AHistory) { FHistory.Suspend(); }
  ~ThxSpreadSheetHistorySuspend() { FHistory.Resume(); }
  ThxSpreadSheetHistorySuspend(const ThxSpreadSheetHistorySuspend&) = delete;
  ThxSpreadSheetHistorySuspend& operator=(const ThxSpreadSheetHistorySuspend&) = delete;

private:
  ThxSpreadSheetCustomHistory& FHistory;
};

// Locks the history for a scope.
class ThxSpreadSheetHistoryLock {
public:
  explicit ThxSpreadSheetHistoryLock(ThxSpreadSheetCustomHistory& AHistory) : FHistory(AHistory) { FHistory.Lock(); }
  ~ThxSpreadSheetHistoryLock() { FHistory.Unlock(); }
  ThxSpreadSheetHistoryLock(const ThxSpreadSheetHistoryLock&) = delete;
  ThxSpreadSheetHistoryLock& operator=(const ThxSpreadSheetHistoryLock&) = delete;

private:
  ThxSpreadSheetCustomHistory& FHistory;
};
