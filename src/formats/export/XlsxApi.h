#pragma once

#include <xlsxwriter.h>

// The functions of libxlsxwriter the XLSX writer calls, from the library loaded at the first
// XLSX export: with the TLS and zip libraries it pulls in, it would weigh on every start of the
// program, most of which export nothing.
struct XlsxApi
{
    decltype(&workbook_new_opt) workbookNewOpt;
    decltype(&workbook_add_worksheet) workbookAddWorksheet;
    decltype(&workbook_add_format) workbookAddFormat;
    decltype(&workbook_close) workbookClose;
    decltype(&worksheet_write_string) worksheetWriteString;
    decltype(&worksheet_write_number) worksheetWriteNumber;
    decltype(&worksheet_set_column) worksheetSetColumn;
    decltype(&format_set_bold) formatSetBold;
    decltype(&format_set_num_format) formatSetNumFormat;
    decltype(&format_set_text_wrap) formatSetTextWrap;

    // libxlsxwriter.so.4 through the system's library search, loaded once per process (from any
    // thread); null when it is missing or lacks one of the functions.
    static const XlsxApi* instance();
};
