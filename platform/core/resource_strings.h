// The message-text repository: every user-visible text is a resource string (an identifier and a
// default text) that a product registers under its product name. A localizer registered with the
// repository may supply other texts for the registered identifiers; code asks for the text of a
// resource string through hxCoreLoadLocalizedResString and never uses the literal directly.
//
// Typical use:
//   extern const hxResourceString shxSomeText;            // in a header
//   const hxResourceString shxSomeText{"shxSomeText", QStringLiteral("Some text")};
//   void AddMyTexts(ThxProductResourceStrings& AProduct) { AProduct.Add("shxSomeText", &shxSomeText); }
//   hxResourceStringsRepository().RegisterProduct("My product", &AddMyTexts);
//   QString s = hxCoreLoadLocalizedResString(shxSomeText);
//
// Everything here runs on the UI thread; nothing is locked.
#pragma once

#include <QString>
#include <QStringList>
#include <QHash>
#include <QVariant>
#include <vector>

// A resource string: its identifier and its default text. Objects of this type are long-lived
// (namespace-scope constants); the repository refers to them by address.
struct hxResourceString {
  const char* Name;  // identifier, such as "shxErrorInvalidFormula"
  QString Default;   // default text
};

// The text list of one product, filled by the product's registration procedure.
class ThxProductResourceStrings {
public:
  explicit ThxProductResourceStrings(const QString& AName) : FName(AName) {}

  const QString& Name() const { return FName; }

  // Adds one (identifier, resource string) pair; pairs keep the order of the calls.
  void Add(const QString& AIdentifier, const hxResourceString* AResString);
  // Identifier from the resource string's own Name.
  void Add(const hxResourceString* AResString);

  int Count() const { return static_cast<int>(FItems.size()); }
  const QString& Identifiers(int AIndex) const { return FItems[static_cast<size_t>(AIndex)].Identifier; }
  const hxResourceString* ResStrings(int AIndex) const { return FItems[static_cast<size_t>(AIndex)].ResString; }
  // Index of an identifier (case-sensitive), -1 when not in the list.
  int IndexOf(const QString& AIdentifier) const;
  // The resource string of an identifier, nullptr when not in the list.
  const hxResourceString* Find(const QString& AIdentifier) const;

private:
  struct TItem {
    QString Identifier;
    const hxResourceString* ResString;
  };
  QString FName;
  std::vector<TItem> FItems;
};

// Fills a product's text list (calls Add once per text).
using ThxAddResourceStringsProc = void (*)(ThxProductResourceStrings& AProduct);

// A localizer: supplies the text of an identifier in the current language.
class IhxResourceStringsLocalizer {
public:
  virtual ~IhxResourceStringsLocalizer() = default;
  // True with the localized text when the localizer knows the identifier.
  virtual bool GetLocalizedString(const QString& AIdentifier, QString& AText) const = 0;
};

// Hears that the localized texts have changed (another localizer, or new texts of the localizer).
class IhxResourceStringsListener {
public:
  virtual ~IhxResourceStringsListener() = default;
  virtual void TranslationChanged() = 0;
};

// A simple localizer holding a map of identifier -> text. Changing the map through SetText,
// RemoveText or Clear notifies the repository's listeners when this localizer is the active one.
class ThxResourceStringsMapLocalizer : public IhxResourceStringsLocalizer {
public:
  ~ThxResourceStringsMapLocalizer() override;
  bool GetLocalizedString(const QString& AIdentifier, QString& AText) const override;
  void SetText(const QString& AIdentifier, const QString& AText);
  void RemoveText(const QString& AIdentifier);
  void Clear();
  int Count() const { return static_cast<int>(FTexts.size()); }

private:
  void Changed();
  QHash<QString, QString> FTexts;
};

class ThxResourceStringsRepository {
public:
  ThxResourceStringsRepository() = default;
  ~ThxResourceStringsRepository();
  ThxResourceStringsRepository(const ThxResourceStringsRepository&) = delete;
  ThxResourceStringsRepository& operator=(const ThxResourceStringsRepository&) = delete;

  // Runs AProc on the text list of the product AProductName (created on first registration); the
  // same product may be registered by several procedures, whose texts accumulate in call order.
  // Registering the same (name, procedure) pair again does nothing.
  void RegisterProduct(const QString& AProductName, ThxAddResourceStringsProc AProc);
  // Removes the texts that AProc added to the product; with AProc == nullptr the whole product.
  // The product disappears when its last procedure is unregistered.
  void UnRegisterProduct(const QString& AProductName, ThxAddResourceStringsProc AProc = nullptr);

  int ProductCount() const { return static_cast<int>(FProducts.size()); }
  QStringList ProductNames() const;
  // The text list of a product (all its procedures' texts in registration order), nullptr when
  // the product is not registered.
  const ThxProductResourceStrings* FindProduct(const QString& AProductName) const;
  // Identifiers of a product in registration order (empty when not registered).
  QStringList ProductIdentifiers(const QString& AProductName) const;

  // Whether the resource string is registered by any product.
  bool IsRegistered(const hxResourceString& AResString) const;
  // The identifier under which a resource string is registered (empty when it is not).
  QString IdentifierOf(const hxResourceString& AResString) const;

  // The active localizer (not owned; nullptr for none). Setting it notifies the listeners.
  IhxResourceStringsLocalizer* Localizer() const { return FLocalizer; }
  void SetLocalizer(IhxResourceStringsLocalizer* ALocalizer);
  // Tells the listeners that the active localizer's texts have changed.
  void TranslationChanged();

  void AddListener(IhxResourceStringsListener* AListener);
  void RemoveListener(IhxResourceStringsListener* AListener);

  // The localizer's text for the resource string's registered identifier when there is a
  // localizer that knows it, else the default text.
  QString LoadString(const hxResourceString& AResString) const;

private:
  struct TRegistration {
    ThxAddResourceStringsProc Proc;
    ThxProductResourceStrings Strings;
  };
  struct TProduct {
    explicit TProduct(const QString& AName) : Merged(AName) {}
    std::vector<TRegistration> Registrations;
    ThxProductResourceStrings Merged;  // every registration's texts in order
  };
  TProduct* FindProductItem(const QString& AProductName);
  const TProduct* FindProductItem(const QString& AProductName) const;
  void RebuildIndex();

  std::vector<TProduct> FProducts;
  QHash<const hxResourceString*, QString> FIndex;  // registered resource -> identifier
  IhxResourceStringsLocalizer* FLocalizer = nullptr;
  std::vector<IhxResourceStringsListener*> FListeners;
};

// The process-wide repository.
ThxResourceStringsRepository& hxResourceStringsRepository();

// The text of a resource string: the active localizer's text when the string is registered and the
// localizer knows its identifier, else the default text.
QString hxCoreLoadLocalizedResString(const hxResourceString& AResString);

// Fills the placeholders of a message text in the class library's Format style: %s (text), %d
// (integer), %u, %x (hexadecimal), %f/%g (number) and %% (a percent sign), taken from AArgs in
// order. Missing arguments leave their placeholder as it stands; surplus arguments are ignored.
QString hxFormatMessage(const QString& AFormat, const QVariantList& AArgs);
// hxFormatMessage over the localized text of a resource string.
QString hxFormatResString(const hxResourceString& AResString, const QVariantList& AArgs);
