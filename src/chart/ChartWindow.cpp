#include "chart/ChartWindowEntry.h"
#include "chart/DiagForm.h"

void kovridaChartWindow(int valutaIndex, const QString& title, RateLookup& lookup, ServiceClient& client,
                        SaveDialog& saveDialog)
{
    TfmDiag diag(CatalogueIndex(valutaIndex), lookup, client, saveDialog);
    diag.setWindowTitle(title);
    diag.exec();
}
