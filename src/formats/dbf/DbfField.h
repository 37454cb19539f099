#pragma once

#include <QByteArray>

// One column of a dBase table as its header describes it.
struct DbfField
{
    QByteArray name; // as stored: ASCII, upper case by convention
    char type = 'C'; // C character, N numeric, F float, D date "yyyymmdd", L logical
    int length = 0;
    int decimals = 0;
    int offset = 0; // of the field's first byte in the record (the deletion flag is byte 0)
};
