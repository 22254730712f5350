// The host's code page 437 table against another's: glibc's IBM437 converter, for every
// character of the upper half (the lower half is ASCII and the PC's control-range glyphs);
// its capitals against glibc's case mapping; UTF-8 against glibc's converter.
#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <string>

#include "base/cp437.h"

namespace host {
namespace {

TEST(BaseCp437, UpperHalfMatchesGlibcsIbm437) {
    const iconv_t convert = iconv_open("UTF-8", "IBM437");
    // iconv_open's failure is (iconv_t)-1, a pointer made from an integer.
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1))  // NOLINT(performance-no-int-to-ptr)
        << "glibc has no IBM437 converter here";
    for (int ch = 0x80; ch <= 0xFF; ++ch) {
        char in = static_cast<char>(ch);
        char out[8] = {};
        char* from = &in;
        char* to = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        ASSERT_NE(iconv(convert, &from, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1))
            << std::hex << ch;
        std::string ours;
        base::AppendCp437AsUtf8(ours, static_cast<std::uint8_t>(ch));
        EXPECT_EQ(ours, std::string(out, sizeof out - outLeft)) << std::hex << ch << "h";
    }
    iconv_close(convert);
}

// Each byte's capital is the one glibc's Unicode tables give for its character, where code
// page 437 has that capital, and the byte itself where it has none.
TEST(BaseCp437, CapitalsMatchGlibcsCaseMapping) {
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    ASSERT_NE(utf8, nullptr) << "no C.UTF-8 locale here";
    for (int ch = 0x20; ch <= 0xFF; ++ch) {
        const auto byte = static_cast<std::uint8_t>(ch);
        const auto capital = static_cast<char32_t>(
            towupper_l(static_cast<wint_t>(base::Cp437ToUnicode(byte)), utf8));
        const int expected = base::UnicodeToCp437(capital);
        EXPECT_EQ(base::UpperCp437(byte), expected < 0 ? byte : expected) << std::hex << ch << "h";
    }
    freelocale(utf8);
    EXPECT_EQ(base::UpperCp437("caf\x82 ros\x82, gar\x87on, \x85 la"),
              "CAF\x90 ROS\x90, GAR\x80ON, \x85 LA");
}

// Every length of UTF-8 at its edges, written by ours and read back by glibc's converter.
TEST(BaseCp437, Utf8OfEachLengthIsWhatGlibcReads) {
    const iconv_t convert = iconv_open("UTF-32LE", "UTF-8");
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));  // NOLINT(performance-no-int-to-ptr)
    for (const char32_t c :
         {0x7FU, 0x80U, 0x7FFU, 0x800U, 0xFFFFU, 0x10000U, 0x1F600U, 0x10FFFFU}) {
        std::string utf8;
        base::AppendUtf8(utf8, c);
        EXPECT_EQ(base::FirstUtf8(utf8).length, utf8.size())
            << std::hex << static_cast<unsigned>(c);
        char* from = utf8.data();
        std::size_t inLeft = utf8.size();
        unsigned char out[4] = {};
        char* to = reinterpret_cast<char*>(out);
        std::size_t outLeft = sizeof out;
        ASSERT_NE(iconv(convert, &from, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1))
            << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(outLeft, 0U);
        EXPECT_EQ(static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24), c);
    }
    iconv_close(convert);
}

}  // namespace
}  // namespace host
