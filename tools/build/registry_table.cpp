#include "tools/build/registry_table.h"

#include <map>

#include "app/config.h"
#include "tools/build/cp437_text.h"
#include "tools/build/csv_table.h"
#include "tools/common/door_readers/shown_text.h"
#include "tools/common/dropfile/lines.h"

namespace tools {

namespace {

enum class Column { Name, Key, Category, Address, Phone, Hours, Description, Free };

struct ColumnName {
    std::string_view name;
    Column column;
    bool required;
};

constexpr ColumnName KnownColumns[] = {
    {"name", Column::Name, true},
    {"key", Column::Key, false},
    {"category", Column::Category, true},
    {"address", Column::Address, true},
    {"phone", Column::Phone, true},
    {"hours", Column::Hours, true},
    {"description", Column::Description, true},
};
// Any number of columns whose heading begins with this hold free lines.
constexpr std::string_view FreeLinePrefix = "line";

struct Tag {
    std::string_view word;
    std::uint8_t marker;
};

// The words a line may begin with, in brackets, to choose its marker.
constexpr Tag Tags[] = {
    {"yellow", 'Y'}, {"white", 'W'}, {"red", 'R'},  {"cyan", 'C'},  {"magenta", 'P'},
    {"purple", 'P'}, {"green", 'G'}, {"blue", 'B'}, {"blank", '*'}, {"note", '-'},
};

constexpr std::size_t KeyWidth = ListingName::Capacity;

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

class RowReader {
  public:
    RowReader(const CsvRecord& record, Registry& registry) : record_(record), registry_(registry) {}

    void Problem(const std::string& message) {
        registry_.problems.push_back({record_.row, record_.line, message});
        failed_ = true;
    }
    void Warning(const std::string& message) {
        registry_.warnings.push_back({record_.row, record_.line, message});
    }
    bool Failed() const { return failed_; }

    // The cell in code page 437; line ends are kept only where `lines` allows them. Each
    // character it cannot take is a problem of its own, so that one run names them all.
    std::string Cp437(std::string_view cell, std::string_view column, bool lines) {
        Cp437Text taken = ToCp437(cell, lines);
        const std::string where = "column " + std::string(column) + ": ";
        for (const std::string& fault : taken.faults) Problem(where + fault);
        if (const std::string note = PlainNote(taken); !note.empty()) Warning(where + note);
        return std::move(taken.text);
    }

    // The lines of a text cell, each with the marker its tag chooses or `marker`.
    std::vector<ListingText> Lines(std::string_view cell, std::string_view column,
                                   std::uint8_t marker, bool keepIndent) {
        std::vector<ListingText> lines;
        const std::string text = Cp437(cell, column, true);
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string_view line(text.data() + start, end - start);
            const std::string kept = keepIndent ? std::string(TrimRight(line)) : Trim(line);
            if (!kept.empty()) lines.push_back(Tagged(kept, column, marker));
            start = end + 1;
        }
        return lines;
    }

  private:
    ListingText Tagged(std::string_view line, std::string_view column, std::uint8_t marker) {
        ListingText out{marker, std::string(line), false};
        if (line.front() != '[') return out;
        const std::size_t close = line.find(']');
        const std::string word = Lower(line.substr(1, close == std::string::npos ? 0 : close - 1));
        for (const Tag& tag : Tags) {
            if (close == std::string::npos || word != tag.word) continue;
            std::string_view rest = line.substr(close + 1);
            if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);  // "[green] Sale"
            if (tag.marker == '*' && !rest.empty())
                Problem("column " + std::string(column) + ": [blank] stands alone on its line");
            return {tag.marker, std::string(rest), true};
        }
        Problem("column " + std::string(column) + ": a line begins with \"" +
                ShownCp437(line.substr(0, close == std::string::npos ? 1 : close + 1)) +
                "\", which is no tag (yellow, white, red, cyan, magenta, green, blue, blank, "
                "note; write [white] before a text that begins with \"[\")");
        return out;
    }

    const CsvRecord& record_;
    Registry& registry_;
    bool failed_ = false;
};

struct Header {
    std::vector<Column> columns;
    std::vector<std::string> names;  // as messages show them, in UTF-8
    std::size_t required = 0;        // a row must reach this many fields
};

bool ReadHeader(const CsvRecord& record, Header& header, Registry& registry) {
    RowReader row(record, registry);
    std::map<Column, std::string> seen;
    for (const std::string& field : record.fields) {
        const std::string name = Lower(Trim(row.Cp437(field, "heading", false)));
        Column column = Column::Free;
        bool known = name.compare(0, FreeLinePrefix.size(), FreeLinePrefix) == 0;
        for (const ColumnName& candidate : KnownColumns)
            if (name == candidate.name) {
                column = candidate.column;
                known = true;
            }
        if (!known) {
            row.Problem("the heading \"" + ShownCp437(name) +
                        "\" names no column (name, key, category, address, phone, hours, "
                        "description, and line for free lines)");
        } else if (column != Column::Free && !seen.emplace(column, name).second) {
            row.Problem("two columns are headed \"" + ShownCp437(name) + "\"");
        }
        header.columns.push_back(column);
        header.names.push_back(ShownCp437(name));
    }
    for (const ColumnName& candidate : KnownColumns) {
        if (!candidate.required) continue;
        if (seen.count(candidate.column) == 0)
            row.Problem("the header has no \"" + std::string(candidate.name) + "\" column");
    }
    for (std::size_t i = 0; i < header.columns.size(); ++i)
        if (header.columns[i] != Column::Free) header.required = i + 1;
    return !row.Failed();
}

// Letters and digits of the name, upper-cased: "Anchor Diner" gives ANCHORDINER.
std::string KeyFromName(std::string_view name) {
    std::string key;
    for (char c : Upper(name))
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) key += c;
    return key;
}

// The first character names the listing's file ("MERVANO." and three of it), so it must
// be one a file name can hold.
bool NamesAFile(char c) {
    return c != '.' && c != '/' && c != '\\' && c != ':';
}

void CheckKey(RowReader& row, const std::string& key) {
    if (key.size() > KeyWidth)
        row.Problem("the key " + ShownCp437(key) + " has " + std::to_string(key.size()) +
                    " characters; the door keeps " + std::to_string(KeyWidth));
    if (key.find(' ') != std::string::npos)
        row.Problem("the key \"" + ShownCp437(key) +
                    "\" has a blank, and a listing line's name ends at the first blank");
}

// Every fault of the row is reported; a row with any is left out.
void ReadBusiness(const CsvRecord& record, const Header& header, Registry& registry) {
    RowReader row(record, registry);
    if (record.fields.size() > header.columns.size()) {
        // Which field belongs to which column is anyone's guess: its cells are not read.
        row.Problem("has " + std::to_string(record.fields.size()) + " fields, and the header " +
                    std::to_string(header.columns.size()) +
                    " columns (is there a comma in a text that is not in quotes?)");
        return;
    }
    if (record.fields.size() < header.required)
        row.Problem("has " + std::to_string(record.fields.size()) +
                    " fields: it ends before the \"" + header.names[record.fields.size()] +
                    "\" column");
    Business business;
    business.row = record.row;
    business.line = record.line;
    std::string explicitKey;
    bool named = false;
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        const std::string& cell = record.fields[i];
        const std::string& column = header.names[i];
        switch (header.columns[i]) {
            case Column::Name:
                business.name = Trim(row.Cp437(cell, column, false));
                named = true;
                break;
            case Column::Key:
                explicitKey = Trim(row.Cp437(cell, column, false));
                break;
            case Column::Category:
                business.category = Trim(row.Cp437(cell, column, false));
                break;
            case Column::Address:
                business.address = row.Lines(cell, column, 'W', false);
                break;
            case Column::Phone:
                business.phone = row.Lines(cell, column, 'W', false);
                break;
            case Column::Hours:
                business.hours = row.Lines(cell, column, 'W', false);
                break;
            case Column::Description:
                business.description = row.Lines(cell, column, 'C', false);
                break;
            case Column::Free:
                for (ListingText& line : row.Lines(cell, column, ' ', true))
                    business.freeLines.push_back(std::move(line));
                break;
        }
    }
    if (named && business.name.empty()) row.Problem("has no name");
    if (!explicitKey.empty()) {
        CheckKey(row, explicitKey);
        business.key = explicitKey;
    } else if (!business.name.empty()) {
        business.key = KeyFromName(business.name).substr(0, KeyWidth);
        if (business.key.empty())
            row.Problem(
                "the name has no letter or digit to make a key of: give it one in a "
                "\"key\" column");
    }
    if (!business.key.empty() && !NamesAFile(business.key[0]))
        row.Problem("the key " + ShownCp437(business.key) + " begins with \"" +
                    ShownCp437(business.key.substr(0, 1)) +
                    "\", which cannot name its listing file");
    if (!row.Failed()) registry.businesses.push_back(std::move(business));
}

// Names the door would take for one: the same text, or one that differs only in case and so
// shares the file and confuses whoever reads the table.
void FindCollisions(Registry& registry) {
    std::map<std::string, const Business*> byKey;
    for (const Business& business : registry.businesses) {
        const auto [at, fresh] = byKey.emplace(Upper(business.key), &business);
        if (fresh) continue;
        const Business& first = *at->second;
        const std::string cut =
            KeyFromName(business.name).size() > KeyWidth
                ? " (its name cut to " + std::to_string(KeyWidth) + " characters)"
                : "";
        registry.problems.push_back({business.row, business.line,
                                     "the listing name " + ShownCp437(business.key) + cut +
                                         " is row " + std::to_string(first.row) + "'s " +
                                         ShownCp437(first.key) +
                                         " as well: give one of them a key of its own"});
    }
}

}  // namespace

Registry ReadRegistry(std::string_view csv) {
    Registry registry;
    std::vector<CsvRecord> records;
    try {
        records = ParseCsv(csv);
    } catch (const CsvError& fault) {
        const std::string where =
            fault.field < fault.header.size()
                ? "column " + Lower(Trim(ShownCp437(fault.header[fault.field])))
                : "field " + std::to_string(fault.field + 1);
        registry.problems.push_back({fault.row, fault.line, where + ": " + fault.what()});
        return registry;
    }
    if (records.empty()) {
        registry.problems.push_back({1, 1, "the table is empty: it needs a header row"});
        return registry;
    }
    Header header;
    if (!ReadHeader(records[0], header, registry)) return registry;
    const std::size_t rows = records.size() - 1;
    if (rows > ListingTableSize) {
        const CsvRecord& first = records[ListingTableSize + 1];
        registry.problems.push_back({first.row, first.line,
                                     "the door holds " + std::to_string(ListingTableSize) +
                                         " listings, and the table has " + std::to_string(rows) +
                                         ": this row and those after it have no place"});
        return registry;
    }
    for (std::size_t i = 1; i < records.size(); ++i) ReadBusiness(records[i], header, registry);
    if (registry.problems.empty() && registry.businesses.empty())
        registry.problems.push_back({1, 1, "the table has a header and no businesses"});
    FindCollisions(registry);
    return registry;
}

}  // namespace tools
