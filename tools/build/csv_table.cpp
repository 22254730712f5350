#include "tools/build/csv_table.h"

namespace tools {

namespace {

class CsvReader {
  public:
    explicit CsvReader(std::string_view text) : text_(text) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
    }

    std::vector<CsvRecord> Records() {
        std::vector<CsvRecord> records;
        std::size_t row = 0;
        while (at_ < text_.size()) {
            CsvRecord record;
            record.line = line_;
            record.row = ++row;
            try {
                ReadRecord(record);
            } catch (CsvError& fault) {
                if (!records.empty()) fault.header = records[0].fields;
                throw;
            }
            // A blank line is an empty row of the spreadsheet: counted, not kept.
            const bool blank = record.fields.size() == 1 && record.fields[0].empty();
            if (!blank) records.push_back(std::move(record));
        }
        return records;
    }

  private:
    bool AtLineEnd() const { return text_[at_] == '\r' || text_[at_] == '\n'; }

    // Takes a line end: CR LF, LF or CR.
    void SkipLineEnd() {
        if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
        ++at_;
        ++line_;
    }

    void ReadRecord(CsvRecord& record) {
        for (;;) {
            record.fields.emplace_back();
            std::string& field = record.fields.back();
            if (at_ < text_.size() && text_[at_] == '"')
                ReadQuoted(record, field);
            else
                ReadPlain(record, field);
            if (at_ >= text_.size()) return;
            if (AtLineEnd()) {
                SkipLineEnd();
                return;
            }
            ++at_;  // the comma
        }
    }

    void ReadPlain(const CsvRecord& record, std::string& field) {
        while (at_ < text_.size() && text_[at_] != ',' && !AtLineEnd()) {
            if (text_[at_] == '"')
                throw CsvError(record.row, line_, record.fields.size() - 1,
                               "a quote inside a text that does not begin with one (put the "
                               "whole text in quotes and double the quote)");
            field.push_back(text_[at_++]);
        }
    }

    void ReadQuoted(const CsvRecord& record, std::string& field) {
        const std::size_t opened = line_;
        ++at_;
        for (;;) {
            if (at_ >= text_.size())
                throw CsvError(record.row, opened, record.fields.size() - 1,
                               "the quote that opens this text is never closed");
            const char c = text_[at_];
            if (c == '"') {
                if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
                    field.push_back('"');
                    at_ += 2;
                    continue;
                }
                ++at_;
                break;
            }
            if (c == '\r' || c == '\n') {
                // A line end inside quotes belongs to the text, as LF alone.
                SkipLineEnd();
                field.push_back('\n');
                continue;
            }
            field.push_back(c);
            ++at_;
        }
        if (at_ < text_.size() && text_[at_] != ',' && !AtLineEnd())
            throw CsvError(record.row, line_, record.fields.size() - 1,
                           "text after the closing quote (a quote inside a text is doubled)");
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

}  // namespace

std::vector<CsvRecord> ParseCsv(std::string_view text) {
    return CsvReader(text).Records();
}

}  // namespace tools
