#include "platform/core/user_account.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>
#endif

QString hxUserDisplayName()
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
