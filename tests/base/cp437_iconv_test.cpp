// The host's code page 437 table against another's: glibc's IBM437 converter, for every
// character of the upper half (the lower half is ASCII and the PC's control-range glyphs).
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

#include "base/cp437.h"

namespace host {
namespace {

TEST(HostCp437, UpperHalfMatchesGlibcsIbm437) {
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

}  // namespace
}  // namespace host
