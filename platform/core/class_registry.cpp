#include "platform/core/class_registry.h"

#include <algorithm>

hxPersistent::~hxPersistent() = default;

hxClassRegistry& hxClassRegistry::Global()
{
  static hxClassRegistry registry;
  return registry;
}

void hxClassRegistry::Add(Entry entry)
{
  if (FindEntry(entry.FName))
    throw EhxException(QStringLiteral("Class \"%1\" is already registered").arg(entry.FName));
  FEntries.push_back(std::move(entry));
}

void hxClassRegistry::Unregister(const QString& name)
{
  const auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const Entry& e) { return e.FName == name; });
  if (it != FEntries.end()) FEntries.erase(it);
}

const hxClassRegistry::Entry* hxClassRegistry::FindEntry(const QString& name) const
{
  for (const Entry& e : FEntries)
    if (e.FName == name) return &e;
  return nullptr;
}

QString hxClassRegistry::NameOf(const hxPersistent& object) const
{
  const std::type_index type(typeid(object));
  for (const Entry& e : FEntries)
    if (e.FType == type) return e.FName;
  return QString();
}

QStringList hxClassRegistry::Names() const
{
  QStringList names;
  for (const Entry& e : FEntries) names << e.FName;
  return names;
}
