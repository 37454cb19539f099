/*
 * Loads libxlsxwriter at run time and resolves its functions by name into one table, on the first
 * call of instance(). The table is handed out only if the library loaded and every name was found;
 * otherwise instance() returns null, then and on later calls, because the outcome is kept.
 */
#include "formats/export/XlsxApi.h"

#include <QLibrary>
#include <type_traits>

namespace {

// The library stays loaded for the life of the process.
class LoadedXlsxWriter
{
public:
    LoadedXlsxWriter() : m_library(QStringLiteral("xlsxwriter"), 4)
    {
        if (!m_library.load())
            return;
        const auto resolve = [this](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(m_library.resolve(name));
            return function != nullptr;
        };
        // The chain stops at the first name that is not found, which leaves m_ready false and the
        // remaining pointers null.
        m_ready = resolve(m_api.workbookNewOpt, "workbook_new_opt") &&
                  resolve(m_api.workbookAddWorksheet, "workbook_add_worksheet") &&
                  resolve(m_api.workbookAddFormat, "workbook_add_format") &&
                  resolve(m_api.workbookClose, "workbook_close") &&
                  resolve(m_api.worksheetWriteString, "worksheet_write_string") &&
                  resolve(m_api.worksheetWriteNumber, "worksheet_write_number") &&
                  resolve(m_api.worksheetSetColumn, "worksheet_set_column") &&
                  resolve(m_api.formatSetBold, "format_set_bold") &&
                  resolve(m_api.formatSetNumFormat, "format_set_num_format") &&
                  resolve(m_api.formatSetTextWrap, "format_set_text_wrap");
    }

    const XlsxApi* api() const { return m_ready ? &m_api : nullptr; }

private:
    QLibrary m_library;
    XlsxApi m_api{};
    bool m_ready = false;
};

} // namespace

const XlsxApi* XlsxApi::instance()
{
    // The language runs this initialisation once even when several threads arrive together; the
    // others wait for it.
    static const LoadedXlsxWriter xlsxWriter;
    return xlsxWriter.api();
}
