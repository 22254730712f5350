// The window size control cut out of the caller's stream wherever it comes and however the
// reads split it, and every other byte, 0xFF included, passed on as it came.
#include "tools/gateway/rlogin/window_size.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tools {
namespace {

using namespace std::string_literals;

std::string Control(int rows, int columns) {
    const auto high = [](int n) { return static_cast<char>(n >> 8); };
    const auto low = [](int n) { return static_cast<char>(n & 0xFF); };
    return "\xFF\xFFss"s + high(rows) + low(rows) + high(columns) + low(columns) + "\0\0\0\0"s;
}

TEST(ToolsGatewayRloginWindowSize, CutOutWhereverItComes) {
    struct Case {
        const char* what;
        std::string stream;
        std::string keys;
        int rows;
        int columns;
    };
    const Case cases[] = {
        {"alone", Control(25, 80), "", 25, 80},
        {"between keys", "ab" + Control(30, 100) + "cd", "abcd", 30, 100},
        {"after a lone 0xFF", "\xFF" + Control(24, 80), "\xFF", 24, 80},
        {"after three 0xFF", "\xFF\xFF\xFF" + Control(24, 80), "\xFF\xFF\xFF", 24, 80},
        {"the last of a flood counts", Control(10, 20) + Control(40, 132), "", 40, 132},
        {"0xFF 0xFF and no ss is the caller's", "\xFF\xFFsx\xFF\xFFq", "\xFF\xFFsx\xFF\xFFq", 0, 0},
        {"a side past 1000 is noise", Control(25, 4000) + "k", "k", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole, a byte at a time, and split at every point in two.
        std::vector<std::vector<std::string>> splits = {{c.stream}, {}};
        for (const char byte : c.stream) splits[1].push_back(std::string(1, byte));
        for (std::size_t at = 1; at < c.stream.size(); ++at) {
            splits.push_back({c.stream.substr(0, at), c.stream.substr(at)});
        }
        for (const auto& pieces : splits) {
            WindowSizeScanner scanner;
            ByteQueue keys;
            for (const std::string& piece : pieces) scanner.Feed(piece, keys);
            EXPECT_EQ(std::string(keys.Front()), c.keys) << pieces.size() << " pieces";
            EXPECT_EQ(scanner.Rows(), c.rows);
            EXPECT_EQ(scanner.Columns(), c.columns);
        }
    }
}

TEST(ToolsGatewayRloginWindowSize, SaysWhenASizeCame) {
    WindowSizeScanner scanner;
    ByteQueue keys;
    EXPECT_FALSE(scanner.Feed("abc", keys));
    EXPECT_FALSE(scanner.Feed(Control(25, 80).substr(0, 5), keys));
    EXPECT_TRUE(scanner.Feed(Control(25, 80).substr(5) + "x", keys));
    EXPECT_EQ(std::string(keys.Front()), "abcx");
}

}  // namespace
}  // namespace tools
