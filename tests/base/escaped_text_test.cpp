// Escaped text: what reaches a log or a terminal from a caller, a board or a file.
#include "base/escaped_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace toolstest {
namespace {

TEST(BaseEscapedText, NoRawControlHiddenCharacterOrInvalidUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"Jane Doe, node 3", "Jane Doe, node 3"},
        {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"del\x7f", "del\\x7f"},
        // C1 controls, raw (a CSI) and UTF-8 encoded (NEL).
        {"\x9b"
         "31m",
         "\\x9b31m"},
        {"a\xc2\x85z", "a\\xc2\\x85z"},
        // Printable UTF-8 stays.
        {"M\xc3\xbcller \xe2\x94\x80 \xf0\x9f\x98\x80",
         "M\xc3\xbcller \xe2\x94\x80 \xf0\x9f\x98\x80"},
        // Code page 437 bytes are not UTF-8.
        {"M\x81ller", "M\\x81ller"},
        // Overlong, surrogate, past U+10FFFF, cut short.
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"end\xe2\x94", "end\\xe2\\x94"},
        // The escape itself stays unambiguous.
        {"C:\\DOORS", "C:\\\\DOORS"},
        // What reorders or hides text goes byte by byte, as the C1 controls do: a right-to-left
        // override would show "exe.txt" as "txt.exe"; the characters on either side of each
        // range stay.
        {"report\xe2\x80\xaetxt.exe", "report\\xe2\\x80\\xaetxt.exe"},
        {"\xe2\x80\x8a\xe2\x80\x8b\xe2\x80\x8f\xe2\x80\x90",
         "\xe2\x80\x8a\\xe2\\x80\\x8b\\xe2\\x80\\x8f\xe2\x80\x90"},
        {"\xe2\x80\xa7\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xaa\xe2\x80\xae\xe2\x80\xaf",
         "\xe2\x80\xa7\\xe2\\x80\\xa8\\xe2\\x80\\xa9\\xe2\\x80\\xaa\\xe2\\x80\\xae\xe2\x80\xaf"},
        {"\xe2\x81\x9f\xe2\x81\xa0\xe2\x81\xa4\xe2\x81\xa6\xe2\x81\xa9\xe2\x81\xaf\xe2\x81\xb0",
         "\xe2\x81\x9f\\xe2\\x81\\xa0\\xe2\\x81\\xa4\\xe2\\x81\\xa6\\xe2\\x81\\xa9\\xe2\\x81\\xaf"
         "\xe2\x81\xb0"},
        // Arabic letter mark, soft hyphen, byte order mark, tags; U+E0080 is none of them.
        {"\xd8\x9c\xc2\xad\xef\xbb\xbf\xef\xbb\xbe\xf3\xa0\x80\x81\xf3\xa0\x81\xbf\xf3\xa0\x82\x80",
         "\\xd8\\x9c\\xc2\\xad\\xef\\xbb\\xbf\xef\xbb\xbe\\xf3\\xa0\\x80\\x81\\xf3\\xa0\\x81\\xbf"
         "\xf3\xa0\x82\x80"},
    };
    for (const auto& [raw, shown] : cases) {
        EXPECT_EQ(base::Escaped(raw), shown) << raw;
    }
    EXPECT_EQ(base::EscapedCut(std::string(50, 'x'), 10), "xxxxxxx...");
    EXPECT_EQ(base::EscapedCut("ab\xc3\xbc\xc3\xbc", 5), "ab...");
    EXPECT_EQ(base::EscapedCut("short", 10), "short");
}

// Cut at any length, what is left is the escaped form of a start of the text: whole UTF-8
// sequences and whole escapes, so that no partial sequence reaches a log and no "\x1"
// stands for a byte that was never there.
TEST(BaseEscapedText, ACutNeverSplitsASequenceOrAnEscape) {
    const std::string texts[] = {
        "M\xc3\xbcller \xe2\x94\x80\xe2\x94\x80 \xf0\x9f\x98\x80\xf0\x9f\x98\x80 Stra\xc3\x9f"
        "e",
        "a\x1b[2J\\b\x07\xe2\x80\xae"
        "c\\\\\xff",
    };
    for (const std::string& text : texts) {
        const std::string whole = base::Escaped(text);
        // Where the escaped text may be cut: after the escaped form of a start of the text.
        std::vector<std::size_t> ends;
        for (std::size_t taken = 0; taken <= text.size(); ++taken) {
            const std::string start = base::Escaped(text.substr(0, taken));
            if (whole.starts_with(start)) ends.push_back(start.size());
        }
        for (std::size_t limit = 3; limit < whole.size(); ++limit) {
            const std::string cut = base::EscapedCut(text, limit);
            SCOPED_TRACE("cut at " + std::to_string(limit) + ": " + base::Escaped(cut));
            EXPECT_LE(cut.size(), limit);
            ASSERT_TRUE(cut.ends_with("..."));
            const std::string kept = cut.substr(0, cut.size() - 3);
            EXPECT_TRUE(whole.starts_with(kept));
            const auto end = std::find(ends.begin(), ends.end(), kept.size());
            ASSERT_NE(end, ends.end()) << "a sequence or an escape was split";
            ASSERT_NE(end + 1, ends.end());
            EXPECT_GT(*(end + 1) + 3, limit) << "more was cut than the piece at the cut";
        }
    }
}

}  // namespace
}  // namespace toolstest
