/*
 * Shows the chart window modally. The dialog lives on the stack, so its printer and settings are
 * gone once exec returns.
 */
#include "chart/ChartWindowEntry.h"
#include "chart/DiagForm.h"

void kovridaChartWindow(CatalogueIndex valutaIndex, const QString& title, RateLookup& lookup,
                        ServiceClient& client, SaveDialog& saveDialog)
{
    TfmDiag diag(valutaIndex, lookup, client, saveDialog);
    diag.setWindowTitle(title);
    diag.exec();
}
