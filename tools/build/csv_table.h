// A table in CSV as RFC 4180 writes it: fields separated by commas, records by line ends,
// a field in double quotes may hold commas, line ends and doubled quotes.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct CsvRecord {
    std::size_t row = 0;   // from 1, the header being row 1, as a spreadsheet numbers them
    std::size_t line = 0;  // the line of the file the record starts on, from 1
    std::vector<std::string> fields;
};

// What makes a table unreadable: where, and why.
struct CsvError : std::runtime_error {
    CsvError(std::size_t atRow, std::size_t atLine, std::size_t atField, const std::string& why)
        : std::runtime_error(why), row(atRow), line(atLine), field(atField) {}
    std::size_t row;
    std::size_t line;
    std::size_t field;                // from 0
    std::vector<std::string> header;  // the first record, when the fault lies past it
};

// Every record of the text; a blank line counts as a row but is left out. Line ends may be CR LF,
// LF or CR; a byte-order mark at the start is skipped. Throws CsvError for a quote that is never
// closed, a quote inside a field that does not begin with one, or text after a closing
// quote.
std::vector<CsvRecord> ParseCsv(std::string_view text);

}  // namespace tools
