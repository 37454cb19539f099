#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <utility>

// How a read of the archive ended, as one value: ok, with the record it found (its rate and
// date) or none, or failed with the reason the table could not be read (a file shortened,
// damaged or replaced under the program). The compiler warns of a result left unread.
class [[nodiscard]] ArchiveRead
{
public:
    static ArchiveRead none() { return ArchiveRead(Kind::None, 0.0, QDate(), QString()); }
    static ArchiveRead record(double rate, QDate date)
    {
        return ArchiveRead(Kind::Record, rate, date, QString());
    }
    static ArchiveRead failed(QString message)
    {
        return ArchiveRead(Kind::Failed, 0.0, QDate(), std::move(message));
    }

    bool isOk() const { return m_kind != Kind::Failed; }
    // Ok, and it found a record.
    bool found() const { return m_kind == Kind::Record; }
    // The record's rate and date; 0 and no date when none was found.
    double rate() const { return m_rate; }
    QDate date() const { return m_date; }
    // The rate found, or none (also when the read failed), for what shows a change.
    std::optional<double> foundRate() const { return found() ? std::optional<double>(m_rate) : std::nullopt; }
    // Why the table could not be read; empty when it could.
    const QString& message() const { return m_message; }

private:
    enum class Kind
    {
        None,
        Record,
        Failed
    };

    ArchiveRead(Kind kind, double rate, QDate date, QString message)
        : m_kind(kind), m_rate(rate), m_date(date), m_message(std::move(message))
    {
    }

    Kind m_kind;
    double m_rate;
    QDate m_date;
    QString m_message;
};
