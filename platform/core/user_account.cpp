#include "platform/core/user_account.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>
#endif

namespace {
QString LookUpUserDisplayName()
{
#if defined(Q_OS_UNIX)
  if (const passwd* entry = ::getpwuid(::getuid())) {
    const QString gecos = QString::fromLocal8Bit(entry->pw_gecos ? entry->pw_gecos : "").section(u',', 0, 0).trimmed();
    if (!gecos.isEmpty()) return gecos;
    if (entry->pw_name && *entry->pw_name) return QString::fromLocal8Bit(entry->pw_name);
  }
  return qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
#else
  return qEnvironmentVariable("USERNAME");
#endif
}
}  // namespace

// Looked up once: the account does not change while the program runs, and a look-up can be slow
// (a file or a directory service on every call); every new comment asks for it.
QString hxUserDisplayName()
{
  static const QString name = LookUpUserDisplayName();
  return name;
}
