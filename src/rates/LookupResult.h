#pragma once

#include <QString>
#include <utility>

// How a step that reads the archive or may ask the rates service ended, as one value: the caller
// reads one channel, and the compiler warns of a result left unread. `ok` carries whether the
// step brought what it looked for (a rate, a document); one that brought nothing lets the
// operation go on, and the service client's errorString() says why. `failed` and `cancelled` end
// the operation with a message for the user: an archive, a file or a document that cannot be read
// or written; the proxy's password not given.
class [[nodiscard]] LookupResult
{
public:
    static LookupResult ok(bool found = true) { return LookupResult(Kind::Ok, found, QString()); }
    static LookupResult failed(QString message)
    {
        return LookupResult(Kind::Failed, false, std::move(message));
    }
    static LookupResult cancelled(QString message)
    {
        return LookupResult(Kind::Cancelled, false, std::move(message));
    }

    bool isOk() const { return m_kind == Kind::Ok; }
    bool isCancelled() const { return m_kind == Kind::Cancelled; }
    // Ok, and it brought what it looked for.
    bool found() const { return m_found; }
    // What ended the operation, for the error box; empty when it is ok.
    const QString& message() const { return m_message; }

private:
    enum class Kind
    {
        Ok,
        Failed,
        Cancelled
    };

    LookupResult(Kind kind, bool found, QString message)
        : m_kind(kind), m_found(found), m_message(std::move(message))
    {
    }

    Kind m_kind;
    bool m_found;
    QString m_message;
};
