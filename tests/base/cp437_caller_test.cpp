// Code page 437 for callers on UTF-8 terminals: the door's text on its way out, and what such
// a terminal sends on its way in.
#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"

namespace host {
namespace {

TEST(BaseCp437Caller, DoorTextKeepsControlsAndTranslatesTheUpperHalf) {
    std::string out;
    base::AppendCp437TextAsUtf8(out,
                                "\x1b[1;33m\xC9\xCD\xBB\r\n\x07\x01\x7F"
                                "caf\x82");
    EXPECT_EQ(out,
              "\x1b[1;33m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n\x07\x01\x7F"
              "caf\xC3\xA9");
}

TEST(BaseCp437Caller, EveryUpperHalfCharacterComesBack) {
    for (int ch = 0x80; ch <= 0xFF; ++ch) {
        EXPECT_EQ(base::UnicodeToCp437(base::Cp437ToUnicode(static_cast<std::uint8_t>(ch))), ch)
            << ch;
    }
    EXPECT_EQ(base::UnicodeToCp437(U'A'), 'A');
    EXPECT_EQ(base::UnicodeToCp437(U'\u263A'), -1);  // the glyph of 01h is no way to type a control
    EXPECT_EQ(base::UnicodeToCp437(U'\u20AC'), -1);  // the euro sign is not in code page 437
}

TEST(BaseCp437Caller, Utf8InputInPiecesBecomesCp437) {
    struct Case {
        const char* what;
        std::string utf8;
        std::string cp437;
    };
    const Case cases[] = {
        {"ASCII", "Hello\r", "Hello\r"},
        {"two- and three-byte characters", "Jos\xC3\xA9 \xE2\x96\x88", "Jos\x82 \xDB"},
        {"no such character",
         "a\xE2\x82\xAC"
         "b\xF0\x9F\x98\x80"
         "c",
         "abc"},
        {"stray continuation bytes",
         "a\x80\xBF"
         "b",
         "ab"},
        {"an unfinished character before ASCII",
         "a\xC3"
         "b",
         "ab"},
        {"overlong forms",
         "\xC0\xAF\xE0\x80\xAF\xC1\x81"
         "x",
         "x"},
        {"surrogates and past the last character",
         "\xED\xA0\x80\xF4\x90\x80\x80"
         "y",
         "y"},
        {"bytes no UTF-8 holds",
         "\xFE\xFF"
         "z",
         "z"},
    };
    for (const auto& [what, utf8, cp437] : cases) {
        base::Utf8ToCp437 whole;
        std::string out;
        whole.Feed(utf8, out);
        EXPECT_EQ(out, cp437) << what;
        base::Utf8ToCp437 split;
        std::string pieces;
        for (const char c : utf8) split.Feed(std::string(1, c), pieces);
        EXPECT_EQ(pieces, cp437) << what << ", a byte at a time";
    }
}

}  // namespace
}  // namespace host
