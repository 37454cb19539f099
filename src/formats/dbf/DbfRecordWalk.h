#pragma once

#include "formats/dbf/DbfIndex.h"

#include <QByteArrayView>
#include <QDate>
#include <functional>
#include <vector>

class DbfTable;
class QIODevice;

// Reads many records of an open table at once, without moving its cursor: every live record in
// file order straight from a read buffer, one key prefix's dates and values from the index alone,
// or a copy of the whole table. Errors are std::runtime_error with a message for the user.
class DbfRecordWalk
{
public:
    using DatedValue = DbfIndex::DatedValue;

    explicit DbfRecordWalk(DbfTable& table) : m_table(table) {}

    // Hands every live record's bytes (deletion flag first) and number to `visit`, in file order.
    void forEachLiveRecord(const std::function<void(const char* record, quint32 recordNumber)>& visit);
    // The value of a numeric or date field in record bytes as forEachLiveRecord() hands them over.
    double floatIn(const char* record, int field) const;
    QDate dateIn(const char* record, int field) const;

    // Every record whose key is `prefix` followed by a date (or blanks), in file order: its number,
    // the date and the index's value field, read from the index alone. Throws when the index's key
    // does not end with a date after exactly `prefix`'s length or carries no value field.
    std::vector<DatedValue> datedValues(QByteArrayView prefix);

    // Writes every live record, in index order when there is an index, into a new level-4 table on
    // `device` with the same fields, and returns their number. Throws when a field has no level-4
    // form or a write fails.
    quint32 copyTo(QIODevice& device);

private:
    DbfTable& m_table;
};
