// The other workbooks that formulas of this workbook refer to.
#pragma once

#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/workbook/spreadsheet_persistent_objects.h"

#include <QString>

class ThxSpreadSheetExternalLinks;

// One external workbook. Formula tokens hold it through its counted link, which reads as the
// invalid-object instance once the link is destroyed.
class ThxSpreadSheetExternalLink : public ThxSpreadSheetObjectListItem, public ThxObject, public IhxSpreadSheetLinkedObject {
public:
  explicit ThxSpreadSheetExternalLink(ThxSpreadSheetExternalLinks* AOwner);
  ~ThxSpreadSheetExternalLink() override;

  ThxSpreadSheetExternalLinks* Owner() const;
  const QString& Target() const { return FTarget; }
  void SetTarget(const QString& AValue) { FTarget = AValue; }
  const QString& ActualTarget() const { return FTarget; }
  IhxSpreadSheetObjectLink* ReferenceLinkHost() const { return FReferenceLinkHost.Get(); }
  IhxSpreadSheetObjectLink* GetObjectLink() const override { return FReferenceLinkHost.Get(); }

private:
  Ref<IhxSpreadSheetObjectLink> FReferenceLinkHost;
  QString FTarget;
};

class ThxSpreadSheetExternalLinks : public ThxSpreadSheetObjectList {
public:
  using ThxSpreadSheetObjectList::ThxSpreadSheetObjectList;
  ~ThxSpreadSheetExternalLinks() override;

  // A new link with that target (no duplicate check).
  ThxSpreadSheetExternalLink* Add(const QString& ATarget);
  // The first link whose target equals ATarget ignoring case, else nullptr.
  ThxSpreadSheetExternalLink* GetLinkByTarget(const QString& ATarget) const;
  // nullptr outside 0..Count-1.
  ThxSpreadSheetExternalLink* GetItem(int AIndex) const;

protected:
  ThxSpreadSheetObjectListItem* CreateItem() override;
};
