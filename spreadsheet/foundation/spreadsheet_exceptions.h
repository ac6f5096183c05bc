// The spreadsheet's exceptions. Every failure that the spreadsheet raises with a message text is an
// EhxSpreadSheetError or one of its descendants below.
#pragma once

#include "platform/core/hx_exception.h"
#include "platform/core/resource_strings.h"

#include <QString>
#include <QVariant>

class EhxSpreadSheetError : public EhxException {
public:
  explicit EhxSpreadSheetError(const QString& AMessage = QString()) : EhxException(AMessage) {}
  // The localized text of a message resource with its placeholders filled from AArgs.
  explicit EhxSpreadSheetError(const hxResourceString& AResString, const QVariantList& AArgs = {})
    : EhxException(hxFormatResString(AResString, AArgs)) {}
};

// The formula engine's: circular references found while calculating, and a formula text over the
// length limit.
class EhxSpreadSheetCircularReferencesError : public EhxSpreadSheetError {
public:
  using EhxSpreadSheetError::EhxSpreadSheetError;
};

class EhxSpreadSheetFormulaIsTooLongError : public EhxSpreadSheetError {
public:
  using EhxSpreadSheetError::EhxSpreadSheetError;
};

// The model's: changing part of an array formula's area, defined-name failures, file format
// failures (reading in particular), wrong passwords and actions refused by protection.
class EhxSpreadSheetCannotChangePartOfArrayError : public EhxSpreadSheetError {
public:
  using EhxSpreadSheetError::EhxSpreadSheetError;
};

class EhxSpreadSheetDefinedNameError : public EhxSpreadSheetError {
public:
  using EhxSpreadSheetError::EhxSpreadSheetError;
};

class EhxSpreadSheetFormatError : public EhxSpreadSheetError {
public:
  using EhxSpreadSheetError::EhxSpreadSheetError;
};

class EhxSpreadSheetReaderError : public EhxSpreadSheetFormatError {
public:
  using EhxSpreadSheetFormatError::EhxSpreadSheetFormatError;
};

class EhxSpreadSheetInvalidPasswordError : public EhxSpreadSheetError {
public:
  using EhxSpreadSheetError::EhxSpreadSheetError;
};

class EhxSpreadSheetProtectionError : public EhxSpreadSheetError {
public:
  using EhxSpreadSheetError::EhxSpreadSheetError;
};
