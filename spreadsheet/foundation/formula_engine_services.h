// What the foundation needs of the formula engine, as interfaces the engine implements.
#pragma once

#include <QString>

// The link object of a sheet-qualified reference (the engine's 3D reference links). ToString is the
// sheet prefix written in front of a reference: the linked sheet's name (quoted when it must be
// escaped) followed by "!", "#REF!" when the sheet is gone, and an empty text when no sheet is
// linked; an external link gives its stored name or its target.
class IhxSpreadSheetReferenceLink {
public:
  virtual ~IhxSpreadSheetReferenceLink() = default;
  virtual QString ToString() const = 0;
};
