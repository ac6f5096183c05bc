// Registry of classes by name, for objects that are stored with their class name and created again
// from it when read (sheets, drawing containers, conditional-formatting rules).
//
// A class is registered under a name with the constructor arguments its factory takes:
//   registry.Register<ThxCommentContainer, ThxContainers*>("ThxCommentContainer");
// and created again from the name, as a given base, with arguments of exactly those types:
//   std::unique_ptr<ThxContainer> c = registry.Create<ThxContainer, ThxContainers*>(name, owner);
// Create gives nil when the name is not registered or the class does not descend from the base.
#pragma once

#include "platform/core/hx_exception.h"

#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

// Root of the classes that can be registered.
class hxPersistent {
public:
  virtual ~hxPersistent();
};

class hxClassRegistry {
public:
  // The program's registry, where the units register their classes at start-up.
  static hxClassRegistry& Global();

  // Registers T, made with `new T(args...)`. A name that is already registered raises EhxException.
  template <class T, class... Args>
  void Register(const QString& name)
  {
    Register<T, Args...>(name, [](Args... args) { return std::make_unique<T>(args...); });
  }
  // Registers T with a factory of its own.
  template <class T, class... Args, class Factory>
  void Register(const QString& name, Factory&& factory)
  {
    static_assert(std::is_base_of_v<hxPersistent, T>);
    Entry entry;
    entry.FName = name;
    entry.FType = std::type_index(typeid(T));
    entry.FThrowNull = [] { throw static_cast<T*>(nullptr); };
    entry.FFactory = FactoryFor<Args...>(
        [f = std::forward<Factory>(factory)](Args... args) -> std::unique_ptr<hxPersistent> { return f(args...); });
    Add(std::move(entry));
  }
  // Forgets name; nothing when it is not registered.
  void Unregister(const QString& name);

  bool IsRegistered(const QString& name) const { return FindEntry(name) != nullptr; }
  // Registered, and the class is Base or descends from it.
  template <class Base>
  bool InheritsFrom(const QString& name) const
  {
    const Entry* entry = FindEntry(name);
    if (!entry) return false;
    try {
      entry->FThrowNull();
    } catch (Base*) {
      return true;
    } catch (...) {
    }
    return false;
  }

  // A new object of the class registered as name, or nil when there is none or it is no Base. Args
  // must be the argument types the class was registered with, else EhxException is raised.
  template <class Base, class... Args>
  std::unique_ptr<Base> Create(const QString& name, Args... args) const
  {
    if (!InheritsFrom<Base>(name)) return nullptr;
    const auto* factory = std::any_cast<FactoryFunction<Args...>>(&FindEntry(name)->FFactory);
    if (!factory) throw EhxException(QStringLiteral("Class \"%1\" is made with other arguments").arg(name));
    std::unique_ptr<hxPersistent> object = (*factory)(args...);
    Base* typed = dynamic_cast<Base*>(object.get());
    if (!typed) return nullptr;
    object.release();
    return std::unique_ptr<Base>(typed);
  }

  // The name an object's class is registered under, or an empty string.
  QString NameOf(const hxPersistent& object) const;
  // The registered names in registration order.
  QStringList Names() const;

private:
  template <class... Args>
  using FactoryFunction = std::function<std::unique_ptr<hxPersistent>(Args...)>;

  template <class... Args, class F>
  static std::any FactoryFor(F&& f) { return FactoryFunction<Args...>(std::forward<F>(f)); }

  struct Entry {
    QString FName;
    std::type_index FType = std::type_index(typeid(void));
    void (*FThrowNull)() = nullptr;
    std::any FFactory;
  };

  void Add(Entry entry);
  const Entry* FindEntry(const QString& name) const;

  std::vector<Entry> FEntries;  // registration order
};
