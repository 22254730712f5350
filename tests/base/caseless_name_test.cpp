// Names looked up without regard to case, as DOS finds them: the door's files and
// mervano-check's look at the same directory.
#include "base/caseless_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tool_runs.h"

namespace toolstest {
namespace {

// The name spelt as asked wins when there is one, whatever order the directory lists its
// names in (it is made both ways); among other spellings the first in byte order.
TEST(BaseCaselessName, TheExactSpellingWinsAmongOthers) {
    const std::vector<std::string> spellings = {"MENU1.ANS", "Menu1.Ans", "Menu1.ans",
                                                "menu1.ANS", "mEnU1.aNs", "menu1.ans"};
    TempDir work;
    for (const bool reversed : {false, true}) {
        const std::filesystem::path folder = work.Path() / (reversed ? "reversed" : "in-order");
        std::filesystem::create_directory(folder);
        for (std::size_t i = 0; i < spellings.size(); ++i) {
            WriteFile(folder / spellings[reversed ? spellings.size() - 1 - i : i], "");
        }
        for (const std::string& name : spellings) {
            EXPECT_EQ(base::FindCaseless(folder.c_str(), name), name) << folder;
        }
        EXPECT_EQ(base::FindCaseless(folder.c_str(), "MENU1.aNS"), "MENU1.ANS") << folder;
        EXPECT_EQ(base::FindCaseless(folder.c_str(), "MENU2.ANS"), "");
        EXPECT_EQ(base::FindCaseless(folder.c_str(), "MENU1.AN"), "") << "the whole name";
    }
}

}  // namespace
}  // namespace toolstest
