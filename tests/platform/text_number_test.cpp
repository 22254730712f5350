// Texts as numbers and numbers as texts: the conversions every file reader relies on.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "door/text_to_number.h"
#include "platform/text.h"

namespace {

TEST(TextToNumber, ConvertsDecimalAndHexadecimalWithOptionalSign) {
    struct Case {
        std::string text;
        std::int32_t value;
    } cases[] = {
        {"42", 42},
        {"   42", 42},
        {"+7", 7},
        {"-7", -7},
        {"  -12", -12},
        {"0007", 7},
        {"-0", 0},
        {"$1F", 31},
        {"$1f", 31},
        {"$aB", 171},
        {"-$10", -16},
        {"+$ff", 255},
        {"  $7FFF", 32767},
        {"2147483647", std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"$7FFFFFFF", std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToNumber(String(c.text)), c.value) << '"' << c.text << '"';
}

TEST(TextToNumber, AnythingElseIsZero) {
    const char* texts[] = {
        "",     "   ",  "+",   "-",     "$",          "-$",          "12 ",         "12a",
        "1 2",  "- 5",  "+-5", "COM1:", "1:",         "0x10",        "$1G",         "1$",
        "12.5", "five", "$ 1", "--1",   "2147483648", "-2147483649", "99999999999", "$100000000",
    };
    for (const char* text : texts) EXPECT_EQ(TextToNumber(text), 0) << '"' << text << '"';
}

TEST(NumberText, DecimalWithoutPaddingAndWithMinusSign) {
    EXPECT_EQ(SignedToText(0), "0");
    EXPECT_EQ(SignedToText(45), "45");
    EXPECT_EQ(SignedToText(-3), "-3");
    EXPECT_EQ(SignedToText(-32768), "-32768");
    EXPECT_EQ(SignedToText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
    EXPECT_EQ(UnsignedToText(0), "0");
    EXPECT_EQ(UnsignedToText(65535), "65535");
    EXPECT_EQ(UnsignedToText(4294967295u), "4294967295");
}

TEST(ShortText, KeepsTheFirstCharactersOfALongerValue) {
    ShortString<5> field("ABCDEFG");
    EXPECT_EQ(field, "ABCDE");
    const ShortString<30> first("A");
    ShortString<3> joined = first + " " + first + "XYZ";
    EXPECT_EQ(joined, "A A");
    String wide(std::string(300, 'x'));
    EXPECT_EQ(wide.Length(), 255u);
    // Comparison is byte for byte: case and length count.
    EXPECT_FALSE(ShortString<5>("m") == "M");
    EXPECT_FALSE(ShortString<5>("M ") == "M");
}

}  // namespace
