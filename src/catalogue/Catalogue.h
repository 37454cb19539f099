#pragma once

#include <QString>

#include <array>

// One currency the program knows. A currency is referred to everywhere by its index 0..122 in
// the catalogue; index 0 is the rouble, against which all rates are quoted.
struct TValutaInfo
{
    int ValutaId;       // ISO 4217 numeric code; key in the archive and in setting names
    int ServiceCode;    // the rates service's number: its identifier is "R0" and this number
    const char* Name;   // Russian display name, UTF-8
    bool Monthly;       // quoted by the service once a month
};

inline constexpr int ValutaCount = 123;
inline constexpr int RoubleIndex = 0;

const TValutaInfo& valutaInfo(int index);
QString valutaName(int index);
