// The door's one way out, by every way the program can end: the port released, the exit
// hook left as the run time expects, and exit code 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/drop_files.h"
#include "door/status_bar.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/fossil.h"
#include "serial/port_state.h"
#include "serial/uart_driver.h"
#include "support/door_fixture.h"

namespace doortest {
namespace {

// Starts the door as the title routine does, up to an open port.
void StartDoor() {
    InstallDoorExit();
    ReadDoorSys();
    OpenPort();
}

int EarlierHookRuns = 0;
void EarlierHook() {
    ++EarlierHookRuns;
}

using Body = void (*)();
const Body DirectExit = [] {
    StartDoor();
    DoorExit();
};
const Body BodyFinishes = [] { StartDoor(); };
const Body HaltElsewhere = [] {
    StartDoor();
    Halt(3);
};
const Body FatalAfterOpen = [] {
    StartDoor();
    VideoWriteAt(1, 26, 0x0F, String("X"));
};
const Body FatalBeforeAnything = [] {
    InstallDoorExit();
    RunError(ErrorRangeCheck);
};

using DoorExitTest = DoorTest;

TEST_F(DoorExitTest, FossilPortIsReleasedTwiceOnADirectExitAndOnceFromTheHook) {
    struct Case {
        const char* what;
        Body body;
        int releases;
    } cases[] = {
        {"direct", DirectExit, 2},
        {"body finishes", BodyFinishes, 1},
        {"halt elsewhere", HaltElsewhere, 1},
        {"fatal error after the port opened", FatalAfterOpen, 1},
    };
    for (const Case& c : cases) {
        ResetProgramState();
        sim::SimMachine fresh;
        fresh.AttachFossilCaller(1);
        fresh.AddFile("DOOR.SYS", DosText({"JOHN CALLER", "2", "2400", "30", "GR", "1"}));
        EXPECT_EQ(fresh.Run(c.body), 0) << c.what;
        // Initialised by the drop file and again by the open, then released.
        std::vector<std::uint8_t> functions;
        for (const sim::FossilCallRecord& call : fresh.FossilCalls()) {
            functions.push_back(call.Function());
            EXPECT_EQ(call.dx, 1) << c.what;
        }
        std::vector<std::uint8_t> expected{FossilInitialise, FossilInitialise};
        expected.insert(expected.end(), static_cast<std::size_t>(c.releases), FossilDeinitialise);
        EXPECT_EQ(functions, expected) << c.what;
        EXPECT_EQ(fresh.ConsoleOutput(), "") << c.what;  // no error report
        EXPECT_EQ(ExitHook, nullptr) << c.what;
        EXPECT_FALSE(fresh.Raw().fossil[1].initialised) << c.what;
    }
}

TEST_F(DoorExitTest, LocalAndUnopenedUartEndsEmptyTheHook) {
    struct Case {
        const char* what;
        Body body;
        const char* port;
    } cases[] = {
        {"local direct", DirectExit, "0"},
        {"local body finishes", BodyFinishes, "0"},
        {"local halt elsewhere", HaltElsewhere, "0"},
        {"local fatal", FatalAfterOpen, "0"},
        // No driver and no UART at the address: the port never opens.
        {"unopened direct", DirectExit, "1"},
        {"unopened halt elsewhere", HaltElsewhere, "1"},
        {"unopened fatal", FatalAfterOpen, "1"},
        {"fatal before anything", FatalBeforeAnything, "1"},
    };
    for (const Case& c : cases) {
        ResetProgramState();
        sim::SimMachine fresh;
        fresh.AddFile("DOOR.SYS", DosText({"SYSOP", c.port, "0", "30", "GR", "1"}));
        EXPECT_EQ(fresh.Run(c.body), 0) << c.what;
        EXPECT_EQ(ExitHook, nullptr) << c.what;
        EXPECT_EQ(fresh.ConsoleOutput(), "") << c.what;
        EXPECT_EQ(fresh.CountFossilCalls(FossilDeinitialise), std::string(c.port) == "0" ? 1 : 0)
            << c.what;  // only EnterLocalMode's release of port -1
        EXPECT_FALSE(DoorInfo.FossilActive) << c.what;
    }
}

void DirectExitWithEarlierHook() {
    ExitHook = EarlierHook;
    DirectExit();
}
void FinishWithEarlierHook() {
    ExitHook = EarlierHook;
    BodyFinishes();
}
void HaltElsewhereWithEarlierHook() {
    ExitHook = EarlierHook;
    HaltElsewhere();
}
void FatalAfterOpenWithEarlierHook() {
    ExitHook = EarlierHook;
    FatalAfterOpen();
}

TEST_F(DoorExitTest, OutsideFossilModeTheEarlierHookIsPutBackAndRunsOnce) {
    for (Body body : {DirectExitWithEarlierHook, FinishWithEarlierHook}) {
        ResetProgramState();
        sim::SimMachine fresh;
        fresh.AddFile("DOOR.SYS", DosText({"SYSOP", "0", "0", "30", "GR", "1"}));
        EarlierHookRuns = 0;
        EXPECT_EQ(fresh.Run(body), 0);
        EXPECT_EQ(SavedExitHook, EarlierHook);
        EXPECT_EQ(EarlierHookRuns, 1);
        EXPECT_EQ(ExitHook, nullptr);
    }
}

TEST_F(DoorExitTest, InstallKeepsWhatTheHookHeld) {
    InstallDoorExit();
    EXPECT_EQ(ExitHook, DoorExit);
    EXPECT_EQ(SavedExitHook, nullptr);
    ExitHook = EarlierHook;
    InstallDoorExit();
    EXPECT_EQ(SavedExitHook, EarlierHook);
    EXPECT_EQ(ExitHook, DoorExit);
    ExitHook = nullptr;
}

void BoardHandler() {}

TEST_F(DoorExitTest, UartPortIsRestoredOnEveryEnd) {
    struct Case {
        const char* what;
        Body body;
    } cases[] = {
        {"direct", DirectExitWithEarlierHook},
        {"body finishes", FinishWithEarlierHook},
        {"halt elsewhere", HaltElsewhereWithEarlierHook},
        {"fatal error after the port opened", FatalAfterOpenWithEarlierHook},
    };
    constexpr std::uint16_t ierPort = 0x3F9, mcrPort = 0x3FC;
    for (const Case& c : cases) {
        ResetProgramState();
        sim::SimMachine fresh;
        fresh.AttachUartCaller(1);
        fresh.AddFile("DOOR.SYS", DosText({"JOHN CALLER", "1", "2400", "30", "GR", "1"}));
        DosSetVector(0x0C, BoardHandler);
        PortOut(0x21, 0xB8);
        PortOut(mcrPort, 0x01);
        const std::uint8_t ier = PortIn(ierPort);
        EarlierHookRuns = 0;
        EXPECT_EQ(fresh.Run(c.body), 0) << c.what;
        EXPECT_FALSE(PortState.PortOpen) << c.what;
        EXPECT_EQ(DosGetVector(0x0C), BoardHandler) << c.what;
        EXPECT_EQ(PortIn(0x21), 0xB8) << c.what;
        EXPECT_EQ(PortIn(mcrPort), 0x01) << c.what;
        EXPECT_EQ(PortIn(ierPort), ier) << c.what;
        EXPECT_EQ(EarlierHookRuns, 1) << c.what;  // put back once, and run once
        EXPECT_EQ(ExitHook, nullptr) << c.what;
        EXPECT_TRUE(fresh.FossilCalls().size() == 1 &&
                    fresh.FossilCalls()[0].Function() == FossilInitialise)
            << c.what;  // the driver asked once, and the port never given to one
        EXPECT_EQ(fresh.ConsoleOutput(), "") << c.what;
    }
}

}  // namespace
}  // namespace doortest
