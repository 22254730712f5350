#include "tools/build/logo_file.h"

#include "tools/build/cp437_text.h"
#include "tools/build/menu_pages.h"

namespace tools {

Logo ReadLogo(std::string_view utf8) {
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!utf8.empty()) {
        const std::size_t end = utf8.find('\n');
        std::string_view line = utf8.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        utf8.remove_prefix(end + 1);
    }
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string_view::npos)
        lines.pop_back();

    Logo logo;
    for (std::size_t i = 0; i < lines.size() && i < LogoRows; ++i) {
        const std::size_t number = i + 1;
        Cp437Text row = ToCp437(lines[i], false);
        for (const std::string& fault : row.faults) logo.problems.push_back({number, fault});
        if (const std::string note = PlainNote(row); !note.empty())
            logo.warnings.push_back({number, note});
        while (!row.text.empty() && row.text.back() == ' ') row.text.pop_back();
        if (row.text.size() > LogoWidth)
            logo.problems.push_back({number, std::to_string(row.text.size()) +
                                                 " characters, and the logo has room for " +
                                                 std::to_string(LogoWidth)});
        logo.rows.push_back(std::move(row.text));
    }
    if (lines.size() > LogoRows)
        logo.problems.push_back({LogoRows + 1, "the logo has room for " + std::to_string(LogoRows) +
                                                   " lines beside the door's name, and this "
                                                   "file has " +
                                                   std::to_string(lines.size())});
    return logo;
}

}  // namespace tools
