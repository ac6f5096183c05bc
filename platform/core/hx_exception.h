// Stands in for the class library's exception root: every failure of the engine is one of these,
// carrying a user-visible message. EhxAbort is the silent abort (a cancelled prompt, a declined
// confirmation): the application's handler shows nothing for it.
#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

class EhxException : public std::exception {
public:
  explicit EhxException(const QString& message = QString()) : FMessage(message), FUtf8(message.toUtf8()) {}
  ~EhxException() override = default;

  const QString& Message() const { return FMessage; }
  const char* what() const noexcept override { return FUtf8.constData(); }

private:
  QString FMessage;
  QByteArray FUtf8;
};

// Silent abort: unwinds the current operation without a message to the user.
class EhxAbort : public EhxException {
public:
  EhxAbort() : EhxException(QStringLiteral("Operation aborted")) {}
};

// A value that cannot be converted to the requested kind (text to number, variant to date, ...).
class EhxConvertError : public EhxException {
public:
  using EhxException::EhxException;
};

// Reading past the end of a stream, or a stream that cannot be opened, read or written.
class EhxStreamError : public EhxException {
public:
  using EhxException::EhxException;
};

// Raises the silent abort.
[[noreturn]] inline void hxAbort() { throw EhxAbort(); }
