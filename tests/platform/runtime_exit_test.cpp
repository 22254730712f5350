// The run time's end-of-program sequence: the exit code, the exit hook taken out before it
// runs, a halt inside a hook starting the sequence again, and the report of a fatal error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime.h"
#include "support/door_fixture.h"

namespace doortest {
namespace {

std::vector<std::string> Trace;
bool EndingInBody = true;

void Record(const std::string& what) {
    Trace.push_back(what + (ExitHook == nullptr ? " (slot empty)" : " (slot held)"));
}

void HookReturns() {
    Record("returns");
}
void HookHalts5() {
    Record("halts 5");
    Halt(5);
}
void HookHaltsZero() {
    Record("halts 0");
    Halt(0);
}
void HookChains() {
    Record("chains");
    ExitHook = HookReturns;
    Halt(4);
}
void HookChainsWithoutHalt() {
    Record("chains without halt");
    ExitHook = HookHalts5;
}
void HookFails() {
    Record("fails");
    RunError(ErrorInvalidNumber);
}
void HookSeesEnding() {
    Record(ProgramEnding() ? "ending" : "not ending");
}

struct Case {
    const char* what;
    void (*body)();
    ExitProc hook;
    int exitCode;
    std::vector<std::string> trace;
    std::string report;
};

ExitProc CurrentHook = nullptr;
void InstallCurrentHook() {
    ExitHook = CurrentHook;
    EndingInBody = ProgramEnding();
}

const Case Cases[] = {
    {"body finishes", [] { InstallCurrentHook(); }, nullptr, 0, {}, ""},
    {"halt",
     [] {
         InstallCurrentHook();
         Halt(7);
     },
     nullptr,
     7,
     {},
     ""},
    {"fatal error reported",
     [] {
         InstallCurrentHook();
         RunError(ErrorRangeCheck);
     },
     nullptr,
     201,
     {},
     "Runtime error 201 at 0000:0000.\r\n"},
    {"hook after the body",
     [] { InstallCurrentHook(); },
     HookReturns,
     0,
     {"returns (slot empty)"},
     ""},
    {"hook after a halt keeps its code",
     [] {
         InstallCurrentHook();
         Halt(9);
     },
     HookReturns,
     9,
     {"returns (slot empty)"},
     ""},
    {"a halt in the hook sets the code",
     [] {
         InstallCurrentHook();
         Halt(9);
     },
     HookHalts5,
     5,
     {"halts 5 (slot empty)"},
     ""},
    {"a halt in the hook drops the pending error",
     [] {
         InstallCurrentHook();
         RunError(ErrorDiskRead);
     },
     HookHaltsZero,
     0,
     {"halts 0 (slot empty)"},
     ""},
    {"a hook that returns leaves the error pending",
     [] {
         InstallCurrentHook();
         RunError(ErrorDiskRead);
     },
     HookReturns,
     100,
     {"returns (slot empty)"},
     "Runtime error 100 at 0000:0000.\r\n"},
    {"a halt in the hook restarts the sequence",
     [] { InstallCurrentHook(); },
     HookChains,
     4,
     {"chains (slot empty)", "returns (slot empty)"},
     ""},
    {"a hook put in by a hook runs too",
     [] { InstallCurrentHook(); },
     HookChainsWithoutHalt,
     5,
     {"chains without halt (slot empty)", "halts 5 (slot empty)"},
     ""},
    {"a fatal error in the hook",
     [] { InstallCurrentHook(); },
     HookFails,
     106,
     {"fails (slot empty)"},
     "Runtime error 106 at 0000:0000.\r\n"},
    {"the sequence knows it is ending",
     [] { InstallCurrentHook(); },
     HookSeesEnding,
     0,
     {"ending (slot empty)"},
     ""},
};

using RunTimeTest = DoorTest;

TEST_F(RunTimeTest, EndOfProgramSequence) {
    for (const Case& c : Cases) {
        ResetProgramState();
        sim::SimMachine fresh;
        Trace.clear();
        CurrentHook = c.hook;
        EndingInBody = true;
        EXPECT_EQ(fresh.Run(c.body), c.exitCode) << c.what;
        EXPECT_EQ(Trace, c.trace) << c.what;
        EXPECT_EQ(fresh.ConsoleOutput(), c.report) << c.what;
        EXPECT_EQ(ExitHook, nullptr) << c.what;
        EXPECT_FALSE(EndingInBody) << c.what;
        EXPECT_FALSE(ProgramEnding()) << c.what;
    }
}

}  // namespace
}  // namespace doortest
