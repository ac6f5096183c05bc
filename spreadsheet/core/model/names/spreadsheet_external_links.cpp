#include "spreadsheet/core/model/names/spreadsheet_external_links.h"

#include "spreadsheet/foundation/spreadsheet_values.h"

ThxSpreadSheetExternalLink::ThxSpreadSheetExternalLink(ThxSpreadSheetExternalLinks* AOwner)
  : ThxSpreadSheetObjectListItem(AOwner), FReferenceLinkHost(ThxSpreadSheetObjectLink::Create(this))
{
}

ThxSpreadSheetExternalLink::~ThxSpreadSheetExternalLink()
{
  // Tokens that still hold the link see the invalid-object instance from now on.
  if (FReferenceLinkHost) FReferenceLinkHost->ReleaseObject();
}

ThxSpreadSheetExternalLinks* ThxSpreadSheetExternalLink::Owner() const
{
  return static_cast<ThxSpreadSheetExternalLinks*>(ThxSpreadSheetObjectListItem::Owner());
}

ThxSpreadSheetExternalLinks::~ThxSpreadSheetExternalLinks() { ClearItems(); }

ThxSpreadSheetObjectListItem* ThxSpreadSheetExternalLinks::CreateItem() { return new ThxSpreadSheetExternalLink(this); }

ThxSpreadSheetExternalLink* ThxSpreadSheetExternalLinks::Add(const QString& ATarget)
{
  auto* link = static_cast<ThxSpreadSheetExternalLink*>(CreateItem());
  link->SetTarget(ATarget);
  return link;
}

ThxSpreadSheetExternalLink* ThxSpreadSheetExternalLinks::GetLinkByTarget(const QString& ATarget) const
{
  for (int i = 0; i < Count(); ++i)
    if (hxSpreadSheetSameText(GetItem(i)->Target(), ATarget)) return GetItem(i);
  return nullptr;
}

ThxSpreadSheetExternalLink* ThxSpreadSheetExternalLinks::GetItem(int AIndex) const
{
  return static_cast<ThxSpreadSheetExternalLink*>(ThxSpreadSheetObjectList::GetItem(AIndex));
}
