#include "tools/build/menu_pages.h"

#include <algorithm>

#include "base/cp437.h"
#include "tools/common/door_readers/shown_text.h"
#include "tools/common/dropfile/lines.h"

namespace tools {

namespace {

constexpr std::size_t PerPage = 12;
constexpr std::size_t Width = 77;  // the frame, columns 1 to 77; column 78 holds its shadow
constexpr std::size_t Inner = Width - 2;
constexpr std::size_t ColumnWidth = 36;  // one column of entries
constexpr std::size_t EntryIndent = 3;
// An entry is its number, two blanks and the label; the right-hand column ends at the frame.
constexpr std::size_t EntryWidth = Inner - 2 * EntryIndent - ColumnWidth;
constexpr std::size_t ShadeWidth = 9;
constexpr std::size_t TitleWidth = Inner - 2 * ShadeWidth - 4;

// The title bars take these colours, page by page of each category in turn.
constexpr int BarColours[] = {1, 4, 2, 5, 6, 3};

constexpr char Esc = '\x1b';
constexpr char CtrlZ = '\x1a';
const std::string Crlf = "\r\n";

// Code page 437's frame and block characters.
constexpr char DoubleHorizontal = '\xCD';
constexpr char DoubleVertical = '\xBA';
constexpr char DoubleTopLeft = '\xC9';
constexpr char DoubleTopRight = '\xBB';
constexpr char DoubleBottomLeft = '\xC8';
constexpr char DoubleBottomRight = '\xBC';
constexpr char FullBlock = '\xDB';
constexpr char UpperHalf = '\xDF';
constexpr char LowerHalf = '\xDC';
constexpr char LightShade = '\xB0';
constexpr char MediumShade = '\xB1';
constexpr char DarkShade = '\xB2';

std::string Sgr(std::initializer_list<int> codes) {
    std::string out(1, Esc);
    out += '[';
    bool first = true;
    for (int code : codes) {
        if (!first) out += ';';
        out += std::to_string(code);
        first = false;
    }
    return out + 'm';
}

std::string Repeat(char c, std::size_t count) {
    return std::string(count, c);
}

bool SameCategory(const std::string& a, const std::string& b) {
    return base::UpperCp437(a) == base::UpperCp437(b);
}

// Five-by-five letters, drawn as three text rows of half blocks.
struct Glyph {
    char letter;
    const char* rows[5];
};
constexpr Glyph Glyphs[] = {
    {'M', {"X...X", "XX.XX", "X.X.X", "X...X", "X...X"}},
    {'E', {"XXXXX", "X....", "XXXX.", "X....", "XXXXX"}},
    {'R', {"XXXX.", "X...X", "XXXX.", "X..X.", "X...X"}},
    {'V', {"X...X", "X...X", "X...X", ".X.X.", "..X.."}},
    {'A', {".XXX.", "X...X", "XXXXX", "X...X", "X...X"}},
    {'N', {"X...X", "XX..X", "X.X.X", "X..XX", "X...X"}},
    {'O', {".XXX.", "X...X", "X...X", "X...X", ".XXX."}},
};

const Glyph& GlyphOf(char letter) {
    for (const Glyph& glyph : Glyphs)
        if (glyph.letter == letter) return glyph;
    return Glyphs[0];
}

// The word in three rows of cells, each cell the top and bottom halves of two pixel rows.
std::vector<std::string> BlockLetters(const std::string& word) {
    std::vector<std::string> rows(3);
    for (std::size_t i = 0; i < word.size(); ++i) {
        const Glyph& glyph = GlyphOf(word[i]);
        for (std::size_t r = 0; r < 3; ++r) {
            const char* top = glyph.rows[2 * r];
            const char* bottom = 2 * r + 1 < 5 ? glyph.rows[2 * r + 1] : ".....";
            if (i != 0) rows[r] += ' ';
            for (std::size_t c = 0; c < 5; ++c) {
                const bool t = top[c] == 'X';
                const bool b = bottom[c] == 'X';
                rows[r] += t && b ? FullBlock : t ? UpperHalf : b ? LowerHalf : ' ';
            }
        }
    }
    return rows;
}

// The ANSI heading: the logo, a gap, and a column of texts beside it.
constexpr std::size_t LogoIndent = 2;
constexpr std::size_t LogoGap = 5;
const std::string DoorName = "R E G I S T R Y";
const std::string NoTown = "the town directory";
const std::string TownBefore = "the directory of ";

std::size_t WidthOf(const std::vector<std::string>& logo) {
    std::size_t width = 0;
    for (const std::string& row : logo) width = std::max(width, row.size());
    return width;
}

// The room beside the logo for the town's line.
std::size_t TownRoom(const MenuHeading& heading) {
    return Inner - LogoIndent - WidthOf(heading.logo) - LogoGap;
}

// "the directory of Mervano", or the town alone where that does not fit, cut where it
// does not fit either.
std::string AnsiTownLine(const MenuHeading& heading) {
    const std::size_t room = TownRoom(heading);
    if (heading.town.empty()) return NoTown;
    if (TownBefore.size() + heading.town.size() <= room) return TownBefore + heading.town;
    return heading.town.substr(0, room);
}

constexpr std::string_view PlainTownBefore = "  the town directory of ";
constexpr std::string_view PlainTownAfter = ", on line";
constexpr std::size_t PlainTownRoom = Inner - PlainTownBefore.size() - PlainTownAfter.size();

std::string PlainTownLine(const MenuHeading& heading) {
    if (heading.town.empty()) return "  the town directory" + std::string(PlainTownAfter);
    return std::string(PlainTownBefore) + heading.town.substr(0, PlainTownRoom) +
           std::string(PlainTownAfter);
}

std::string EntryText(const MenuEntry& entry) {
    std::string number = std::to_string(entry.number);
    if (number.size() < 2) number.insert(0, 2 - number.size(), ' ');
    return number + "  " + entry.label;
}

// The page's entries in two columns, the first half on the left.
std::vector<std::pair<const MenuEntry*, const MenuEntry*>> EntryRows(const MenuPage& page) {
    const std::size_t half = (page.entries.size() + 1) / 2;
    std::vector<std::pair<const MenuEntry*, const MenuEntry*>> rows;
    for (std::size_t i = 0; i < half; ++i)
        rows.emplace_back(&page.entries[i],
                          half + i < page.entries.size() ? &page.entries[half + i] : nullptr);
    return rows;
}

std::string PageOf(std::size_t number, std::size_t pages) {
    return "Page " + std::to_string(number) + " of " + std::to_string(pages);
}

const std::string Tip = "  Type a listing number and press ENTER";
const std::string Brand = "Mervano Registry";

std::string Footer(const std::string& tipColour, const std::string& brandColour) {
    return tipColour + Tip + Repeat(' ', Width - Tip.size() - Brand.size()) + brandColour + Brand;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + Crlf;
    return out;
}

}  // namespace

std::vector<std::string> SampleLogo() {
    return BlockLetters("MERVANO");
}

std::vector<std::string> HeadingCuts(const MenuHeading& heading) {
    std::vector<std::string> cuts;
    if (heading.town.size() > TownRoom(heading))
        cuts.push_back("the town \"" + ShownCp437(heading.town) + "\" is cut to " +
                       std::to_string(TownRoom(heading)) +
                       " characters to fit beside the logo of the ANSI menu pages");
    if (heading.town.size() > PlainTownRoom)
        cuts.push_back("the town \"" + ShownCp437(heading.town) + "\" is cut to " +
                       std::to_string(PlainTownRoom) + " characters to fit the plain menu pages");
    return cuts;
}

MenuLayout LayOutMenus(const std::vector<Business>& businesses) {
    MenuLayout layout;
    std::vector<std::string> categories;
    for (const Business& business : businesses) {
        const bool known = std::any_of(categories.begin(), categories.end(),
                                       [&](auto& c) { return SameCategory(c, business.category); });
        if (!known) categories.push_back(business.category);
    }
    for (std::size_t c = 0; c < categories.size(); ++c) {
        std::vector<const Business*> members;
        for (const Business& business : businesses)
            if (SameCategory(business.category, categories[c])) members.push_back(&business);
        std::string title =
            categories[c].empty() ? "MORE LISTINGS" : base::UpperCp437(categories[c]);
        if (title.size() > TitleWidth) {
            layout.cuts.emplace_back(members[0]->row, "the category " + ShownCp437(title));
            title.resize(TitleWidth);
        }
        for (std::size_t first = 0; first < members.size(); first += PerPage) {
            MenuPage page;
            page.title = title;
            page.colour = BarColours[c % std::size(BarColours)];
            for (std::size_t i = first; i < members.size() && i < first + PerPage; ++i) {
                layout.listings.push_back(members[i]);
                MenuEntry entry{static_cast<int>(layout.listings.size()), members[i]->name};
                const std::size_t room =
                    EntryWidth - (EntryText(entry).size() - entry.label.size());
                if (entry.label.size() > room) {
                    layout.cuts.emplace_back(members[i]->row,
                                             "the name " + ShownCp437(entry.label));
                    entry.label.resize(room);
                    while (!entry.label.empty() && entry.label.back() == ' ')
                        entry.label.pop_back();
                }
                page.entries.push_back(entry);
            }
            layout.pages.push_back(page);
        }
    }
    return layout;
}

std::string AnsiMenu(const MenuPage& page, std::size_t number, std::size_t pages,
                     const MenuHeading& heading) {
    const std::string frame = Sgr({0, 1, 34, 40});
    const std::string shadow = Sgr({0, 1, 30, 40});
    const std::string plain = Sgr({0, 37, 40});
    // Content of `visible` columns inside the frame, padded to its right side.
    auto framed = [&](const std::string& content, std::size_t visible) {
        return frame + DoubleVertical + content + plain + Repeat(' ', Inner - visible) + frame +
               DoubleVertical + shadow + FullBlock;
    };
    std::vector<std::string> out;
    out.push_back(frame + DoubleTopLeft + Repeat(DoubleHorizontal, Inner) + DoubleTopRight);

    const std::size_t logoWidth = WidthOf(heading.logo);
    const std::string logoColours[] = {Sgr({0, 1, 37, 40}), Sgr({0, 1, 36, 40}), Sgr({0, 36, 40})};
    const std::pair<std::string, std::string> side[] = {
        {Sgr({0, 1, 33, 40}), DoorName},
        {Sgr({0, 36, 40}), AnsiTownLine(heading)},
        {Sgr({0, 37, 40}), PageOf(number, pages)},
    };
    for (std::size_t r = 0; r < LogoRows; ++r) {
        std::string logo = r < heading.logo.size() ? heading.logo[r] : "";
        logo.resize(logoWidth, ' ');
        out.push_back(framed(Repeat(' ', LogoIndent) + logoColours[r] + logo +
                                 Repeat(' ', LogoGap) + side[r].first + side[r].second,
                             LogoIndent + logoWidth + LogoGap + side[r].second.size()));
    }

    const std::string label = "  " + page.title + "  ";
    const std::string shades =
        Repeat(LightShade, 3) + Repeat(MediumShade, 3) + Repeat(DarkShade, 3);
    const std::string shadesBack(shades.rbegin(), shades.rend());
    const std::size_t fill = Inner - label.size() - 2 * shades.size();
    const std::size_t leftFill = fill / 2;
    const std::string bar = Sgr({0, 30 + page.colour, 40}) + Repeat(LightShade, leftFill) + shades +
                            Sgr({0, 1, 37, 40 + page.colour}) + label +
                            Sgr({0, 30 + page.colour, 40}) + shadesBack +
                            Repeat(LightShade, fill - leftFill);
    out.push_back(framed(bar, Inner));

    out.push_back(framed("", 0));
    const std::string numberColour = Sgr({0, 1, 33, 40});
    const std::string nameColour = Sgr({0, 1, 36, 40});
    for (const auto& [left, right] : EntryRows(page)) {
        std::string content;
        std::size_t visible = 0;
        for (const MenuEntry* entry : {left, right}) {
            if (entry == nullptr) continue;
            const std::string text = EntryText(*entry);
            const std::size_t pad =
                entry == left && text.size() < ColumnWidth ? ColumnWidth - text.size() : 0;
            const std::string digits = text.substr(0, text.size() - entry->label.size() - 2);
            content += Repeat(' ', EntryIndent) + numberColour + digits + "  " + nameColour +
                       entry->label + Repeat(' ', pad);
            visible += EntryIndent + text.size() + pad;
        }
        out.push_back(framed(content, visible));
    }
    out.push_back(framed("", 0));

    out.push_back(frame + DoubleBottomLeft + Repeat(DoubleHorizontal, Inner) + DoubleBottomRight +
                  shadow + FullBlock);
    out.push_back(" " + shadow + Repeat(UpperHalf, Width));
    out.push_back(Footer(Sgr({0, 32, 40}), Sgr({0, 37, 40})));
    // The caller gets a plain colour back, and a Ctrl-Z ends the file as DOS editors did.
    return Joined(out) + Esc + "[0m" + CtrlZ;
}

std::string PlainMenu(const MenuPage& page, std::size_t number, std::size_t pages,
                      const MenuHeading& heading) {
    auto framed = [](const std::string& content) {
        return "|" + content + Repeat(' ', Inner > content.size() ? Inner - content.size() : 0) +
               "|";
    };
    std::vector<std::string> out;
    out.push_back("+" + Repeat('=', Inner) + "+");
    const std::string head = "  M E R V A N O    R E G I S T R Y";
    const std::string tail = PageOf(number, pages) + "  ";
    out.push_back(framed(head + Repeat(' ', Inner - head.size() - tail.size()) + tail));
    out.push_back(framed(PlainTownLine(heading)));
    out.push_back("+" + Repeat('-', Inner) + "+");
    const std::string title = "-=[ " + page.title + " ]=-";
    // Centred; an odd blank goes to the left.
    const std::size_t margin = Inner - title.size();
    out.push_back(framed(Repeat(' ', (margin + 1) / 2) + title));
    out.push_back(framed(""));
    for (const auto& [left, right] : EntryRows(page)) {
        std::string content = Repeat(' ', EntryIndent) + EntryText(*left);
        if (right != nullptr) {
            content += Repeat(' ', EntryIndent + ColumnWidth - content.size());
            content += Repeat(' ', EntryIndent) + EntryText(*right);
        }
        out.push_back(framed(content));
    }
    out.push_back(framed(""));
    out.push_back("+" + Repeat('=', Inner) + "+");
    out.push_back(Footer("", ""));
    return Joined(out);
}

}  // namespace tools
