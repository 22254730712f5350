// The sharing of the web front's header slots, on its own.
#include "tools/gateway/web/header_slots.h"

#include <gtest/gtest.h>

namespace {

using tools::HeadInProgress;
using tools::HeadToGiveUp;

TEST(ToolsWebHeaderSlots, TheOldestHeadOfTheBusiestAddressIsGivenUpFirst) {
    const auto at = [](int seconds) {
        return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds));
    };
    struct Case {
        const char* what;
        std::vector<HeadInProgress> heads;
        const char* address;  // the newcomer's
        bool viaProxy;
        std::optional<std::size_t> givenUp;
    };
    // Four slots in all, two for one address.
    const Case cases[] = {
        {"room", {{"a", at(1)}, {"b", at(2)}}, "c", false, std::nullopt},
        {"its own address at its limit: its own oldest, though another's is older",
         {{"b", at(0)}, {"a", at(2)}, {"a", at(1)}},
         "a",
         false,
         2},
        {"all full: the busiest address's oldest, though another's is older",
         {{"a", at(0)}, {"b", at(2)}, {"b", at(1)}, {"c", at(3)}},
         "d",
         false,
         2},
        {"all full, two as busy: the older of their heads",
         {{"a", at(2)}, {"a", at(3)}, {"b", at(1)}, {"b", at(0)}},
         "c",
         false,
         3},
        {"a head whose bytes wait unread is no half-sent one",
         {{"b", at(0), true}, {"b", at(1)}, {"a", at(2)}, {"c", at(3)}},
         "d",
         false,
         1},
        {"its own at the limit, all unread: none, though others could go",
         {{"a", at(1), true}, {"a", at(2), true}, {"b", at(0)}},
         "a",
         false,
         std::nullopt},
        {"a proxy is no one address",
         {{"p", at(0)}, {"p", at(1)}, {"a", at(2)}},
         "p",
         true,
         std::nullopt},
        {"but it counts in all",
         {{"p", at(1)}, {"p", at(0)}, {"p", at(2)}, {"a", at(3)}},
         "p",
         true,
         1},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(HeadToGiveUp(one.heads, one.address, one.viaProxy, {4, 2}), one.givenUp)
            << one.what;
    }
}

}  // namespace
