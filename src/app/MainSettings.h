#pragma once

#include <QDate>

class Registry;
class ValutaSlots;

// What the main window restores from the settings of the last run and saves at close, apart
// from the board state held in the currency slots.
struct MainSettings
{
    static const char* const Key; // "\Software\Kervalon\Kovrida"

    bool viewRunner = true;
    bool autoUpdate = true;
    int width = 425;
    int height = 293;
    bool maximize = false;
    double delta = 0.0;    // converter markup in percent; 0 means none
    int fromValuta = 0;    // catalogue index of the converter's source currency
    int intoValuta = 0;    // and of its target currency
    int summaDecimals = 4; // decimal places of the converter's results, 0..4

    bool notify = false;       // desktop notifications of new rates
    QDate notifiedDate;        // the quotation date last notified; null before the first
    QString rateAlerts;        // the rate rules, as RateAlerts writes them
    bool showTomorrow = false; // tomorrow's rates are looked for and shown once set

    // Reads the settings key when it exists. Each currency's "Visible%d" and "Order%d" are read on
    // their own; the other values are read in one sequence that ends at the first value missing
    // or of the wrong type, the values before it staying applied.
    void load(Registry& registry, ValutaSlots& valuta);

    // Writes everything in one sequence that ends silently at the first failed write. Returns
    // false when not everything was written.
    bool save(Registry& registry, const ValutaSlots& valuta) const;
};
