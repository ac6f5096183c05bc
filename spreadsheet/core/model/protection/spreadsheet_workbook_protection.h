// Protection options of the workbook and the counted protection info that holds a password hash.
// The concrete infos (the 16-bit key of the binary formats, the salted digest) come with the
// protection of sheets and workbooks.
#pragma once

#include "platform/core/ref.h"

#include <QString>

#include <functional>

class IhxSpreadSheetProtectionInfo {
public:
  virtual void AddRef() noexcept = 0;
  virtual void Release() noexcept = 0;
  // True when APassword matches the stored hash.
  virtual bool CheckPassword(const QString& APassword) = 0;

protected:
  virtual ~IhxSpreadSheetProtectionInfo() = default;
};

class ThxSpreadSheetCustomProtectionOptions {
public:
  explicit ThxSpreadSheetCustomProtectionOptions(std::function<void()> AOnChange = {}) : FOnChange(std::move(AOnChange)) {}
  virtual ~ThxSpreadSheetCustomProtectionOptions() = default;
  ThxSpreadSheetCustomProtectionOptions(const ThxSpreadSheetCustomProtectionOptions&) = delete;
  ThxSpreadSheetCustomProtectionOptions& operator=(const ThxSpreadSheetCustomProtectionOptions&) = delete;

  bool Protected() const { return FProtected; }
  void SetProtected(bool AValue)
  {
    if (FProtected == AValue) return;
    FProtected = AValue;
    Changed();
  }
  // None means protection without a password; writing it signals nothing.
  const Ref<IhxSpreadSheetProtectionInfo>& ProtectionInfo() const { return FProtectionInfo; }
  void SetProtectionInfo(const Ref<IhxSpreadSheetProtectionInfo>& AValue) { FProtectionInfo = AValue; }

  // Shares the info, then Protected through its setter.
  virtual void Assign(const ThxSpreadSheetCustomProtectionOptions& ASource)
  {
    FProtectionInfo = ASource.FProtectionInfo;
    SetProtected(ASource.Protected());
  }

protected:
  virtual void Changed()
  {
    if (FOnChange) FOnChange();
  }

private:
  bool FProtected = false;
  Ref<IhxSpreadSheetProtectionInfo> FProtectionInfo;
  std::function<void()> FOnChange;
};

class ThxSpreadSheetWorkbookProtectionOptions : public ThxSpreadSheetCustomProtectionOptions {
public:
  using ThxSpreadSheetCustomProtectionOptions::ThxSpreadSheetCustomProtectionOptions;

  bool AllowChangeStructure() const { return FAllowChangeStructure; }
  void SetAllowChangeStructure(bool AValue)
  {
    if (FAllowChangeStructure == AValue) return;
    FAllowChangeStructure = AValue;
    Changed();
  }
  // Not protected, or the structure may change.
  bool ActualAllowChangeStructure() const { return !Protected() || FAllowChangeStructure; }

  void Assign(const ThxSpreadSheetCustomProtectionOptions& ASource) override
  {
    ThxSpreadSheetCustomProtectionOptions::Assign(ASource);
    if (auto* source = dynamic_cast<const ThxSpreadSheetWorkbookProtectionOptions*>(&ASource))
      SetAllowChangeStructure(source->AllowChangeStructure());
  }

private:
  bool FAllowChangeStructure = true;
};
