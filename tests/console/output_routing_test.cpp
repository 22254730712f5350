// Where each byte of the door's output goes, by LocalMode, FossilActive, AnsiMode and the
// UART driver's PortOpen; and the colour letters.
#include <gtest/gtest.h>

#include "console/output.h"
#include "platform/fossil.h"
#include "serial/port_state.h"
#include "support/console_fixture.h"

namespace consoletest {
namespace {

// Destinations of one byte.
enum Sink : unsigned {
    None = 0,
    FossilOut = 1,    // function 01h to the caller's line
    FossilLocal = 2,  // function 13h, the FOSSIL driver's local screen
    DosOut = 4,       // DOS function 02h (the ANSI console)
    ConsoleOut = 8,   // the console library's text output
    Ring = 16,        // the UART transmit ring
};

struct Route {
    const char* state;
    bool local;
    bool fossil;
    bool portOpen;
    bool ansi;
    unsigned text;  // SendString, SendLine, and SetColor when ANSI is on
    unsigned sendChar;
    unsigned fossilSendChar;
};

constexpr unsigned FossilOutDos = FossilOut | DosOut;
constexpr unsigned FossilOutConsole = FossilOut | ConsoleOut;

const Route Routes[] = {
    {"FOSSIL, ANSI", false, true, false, true, FossilOut | FossilLocal, FossilOut | FossilLocal,
     FossilOut | FossilLocal},
    {"FOSSIL, plain", false, true, false, false, FossilOutConsole, FossilOutConsole,
     FossilOutConsole},
    {"UART open, ANSI", false, false, true, true, Ring | DosOut, Ring | DosOut, FossilOutDos},
    {"UART open, plain", false, false, true, false, Ring | DosOut, Ring | DosOut, FossilOutConsole},
    {"UART not open, ANSI", false, false, false, true, None, None, FossilOutDos},
    {"UART not open, plain", false, false, false, false, None, None, FossilOutConsole},
    {"local, ANSI", true, false, false, true, DosOut, None, DosOut},
    {"local, plain", true, false, false, false, DosOut, None, ConsoleOut},
    {"local and FOSSIL, ANSI", true, true, false, true, FossilLocal, FossilLocal, FossilLocal},
    {"local and FOSSIL, plain", true, true, false, false, FossilLocal, ConsoleOut, ConsoleOut},
};

enum class Entry { String, Line, Color, Char, FossilChar };

struct EntryCase {
    const char* name;
    Entry entry;
};

const EntryCase Entries[] = {{"SendString", Entry::String},
                             {"SendLine", Entry::Line},
                             {"SetColor", Entry::Color},
                             {"SendChar", Entry::Char},
                             {"FossilSendChar", Entry::FossilChar}};

// The bytes the entry point is asked to show; an escape byte in each, so that the console
// text output and the ANSI outputs would tell it apart on the screen.
std::string Bytes(Entry entry, bool ansi) {
    switch (entry) {
        case Entry::String:
            return "Hi\x1b!";
        case Entry::Line:
            return "Hi\x1b!\r\n";
        case Entry::Color:
            return ansi ? "\x1b[0;1;32;40m" : "";
        case Entry::Char:
        case Entry::FossilChar:
            return "\x1b";
    }
    return "";
}

void Send(Entry entry) {
    switch (entry) {
        case Entry::String:
            SendString("Hi\x1b!");
            break;
        case Entry::Line:
            SendLine("Hi\x1b!");
            break;
        case Entry::Color:
            SetColor('G');
            break;
        case Entry::Char:
            SendChar(0x1b);
            break;
        case Entry::FossilChar:
            FossilSendChar(0x1b);
            break;
    }
}

// The bytes waiting in the UART transmit ring, oldest first.
std::string RingBytes() {
    std::string bytes;
    std::int16_t slot = PortState.TxTail;
    for (std::int16_t i = 0; i < PortState.TxCount; ++i) {
        bytes.push_back(static_cast<char>(PortState.TxRing[slot - 1]));
        slot = NextSlot(slot, TxRingSize);
    }
    return bytes;
}

TEST(OutputRouting, EveryStateAndEntryPoint) {
    constexpr int port = 2;  // COM2: FOSSIL port index 1
    for (const Route& r : Routes) {
        for (const EntryCase& e : Entries) {
            SCOPED_TRACE(std::string(r.state) + ", " + e.name);
            sim::SimMachine m;
            ResetProgramState();
            m.AttachFossilCaller(port - 1);  // resident in every state; only the flags choose
            DoorInfo.LocalMode = r.local;
            DoorInfo.FossilActive = r.fossil;
            DoorInfo.AnsiMode = r.ansi;
            DoorInfo.PortNumber = port;
            DoorInfo.FossilPort = port - 1;
            PortState.PortOpen = r.portOpen;

            Send(e.entry);

            const unsigned route = e.entry == Entry::Char         ? r.sendChar
                                   : e.entry == Entry::FossilChar ? r.fossilSendChar
                                                                  : r.text;
            const std::string b = Bytes(e.entry, r.ansi);
            auto expect = [&](Sink sink) { return (route & sink) != 0 ? b : std::string(); };
            EXPECT_EQ(m.LineOutput(port - 1), expect(FossilOut));
            EXPECT_EQ(FossilBytes(m, FossilTransmit), expect(FossilOut));
            EXPECT_TRUE(AllCallsOnPort(m, FossilTransmit, port - 1));
            EXPECT_EQ(FossilBytes(m, FossilWriteLocal), expect(FossilLocal));
            EXPECT_EQ(m.ConsoleOutput(ConsoleChannel::FossilLocal), expect(FossilLocal));
            EXPECT_EQ(m.ConsoleOutput(ConsoleChannel::Dos), expect(DosOut));
            EXPECT_EQ(m.ConsoleOutput(ConsoleChannel::Crt), expect(ConsoleOut));
            EXPECT_EQ(RingBytes(), expect(Ring));
            // Output makes no other FOSSIL call (no status, no purge).
            EXPECT_EQ(m.FossilCalls().size(),
                      static_cast<std::size_t>(m.CountFossilCalls(FossilTransmit) +
                                               m.CountFossilCalls(FossilWriteLocal)));
        }
    }
}

TEST(OutputRouting, FossilOutputUsesThePortNumberOfEachCom) {
    for (int port = 1; port <= 4; ++port) {
        SCOPED_TRACE(port);
        Door d(Path::Fossil, false, port);
        SendLine("ok");
        EXPECT_EQ(d.m.LineOutput(port - 1), "ok\r\n");
        EXPECT_EQ(d.m.CountFossilCalls(FossilTransmit), 4);
        EXPECT_TRUE(AllCallsOnPort(d.m, FossilTransmit, static_cast<std::uint16_t>(port - 1)));
    }
}

TEST(OutputRouting, EmptyTextSendsNothingAndAnEmptyLineIsCrLf) {
    for (Path path : {Path::Fossil, Path::Local}) {
        SCOPED_TRACE(PathName(path));
        Door d(path, true);
        SendString("");
        EXPECT_EQ(d.Shown(), "");
        EXPECT_EQ(d.m.ConsoleOutput(), "");
        SendLine("");
        EXPECT_EQ(d.Shown(), "\r\n");
    }
}

TEST(OutputRouting, TextIsSentWholeWithEveryByteValue) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    Door d(Path::Fossil, true);
    SendString(String(all));
    EXPECT_EQ(d.m.LineOutput(), all);
    EXPECT_EQ(d.m.ConsoleOutput(ConsoleChannel::FossilLocal), all);
}

TEST(Colours, EachLetterSendsItsTwelveByteSequence) {
    const struct {
        char letter;
        const char* sequence;
    } cases[] = {{'B', "\x1b[0;1;34;40m"}, {'C', "\x1b[0;1;36;40m"}, {'G', "\x1b[0;1;32;40m"},
                 {'P', "\x1b[0;1;35;40m"}, {'R', "\x1b[0;1;31;40m"}, {'W', "\x1b[0;1;37;40m"},
                 {'Y', "\x1b[0;1;33;40m"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        ASSERT_EQ(std::string(c.sequence).size(), 12u);
        {
            Door d(Path::Local, true);
            SetColor(static_cast<std::uint8_t>(c.letter));
            EXPECT_EQ(d.m.ConsoleOutput(ConsoleChannel::Dos), c.sequence);
            EXPECT_EQ(d.m.ConsoleOutput(), c.sequence);  // DOS only
            EXPECT_TRUE(d.m.FossilCalls().empty());
        }
        {
            Door d(Path::Fossil, true);
            SetColor(static_cast<std::uint8_t>(c.letter));
            EXPECT_EQ(d.m.LineOutput(), c.sequence);
        }
    }
}

TEST(Colours, OnlyTheSevenUpperCaseLettersAndOnlyWithAnsi) {
    std::string others;
    for (int b = 0; b < 256; ++b)
        if (std::string("BCGPRWY").find(static_cast<char>(b)) == std::string::npos || b == 0)
            others.push_back(static_cast<char>(b));
    for (Path path : {Path::Fossil, Path::Local}) {
        SCOPED_TRACE(PathName(path));
        {
            Door d(path, true);
            for (char b : others) SetColor(static_cast<std::uint8_t>(b));
            EXPECT_EQ(d.Shown(), "");
            EXPECT_EQ(d.m.ConsoleOutput(), "");
        }
        {
            Door d(path, false);
            for (char letter : std::string("BCGPRWY")) SetColor(static_cast<std::uint8_t>(letter));
            EXPECT_EQ(d.Shown(), "");
            EXPECT_EQ(d.m.ConsoleOutput(), "");
            EXPECT_TRUE(d.m.FossilCalls().empty());
        }
    }
}

TEST(Colours, EscapeShowsAsACharacterOnlyOnThePlainFossilMirror) {
    // FOSSIL without ANSI mirrors through the console text output, which draws ESC as a
    // glyph; the local run's DOS console acts on the sequence and draws nothing for it.
    {
        Door d(Path::Fossil, false);
        SendString("\x1b[1mX");
        EXPECT_EQ(d.m.ScreenRow(1).substr(0, 6), std::string("\x1b[1mX "));
    }
    {
        Door d(Path::Local, true);
        SendString("\x1b[1mX");
        EXPECT_EQ(d.m.ScreenRow(1).substr(0, 2), "X ");
        EXPECT_EQ(d.m.ScreenAttr(1, 1), 0x0F);  // bold light grey
    }
}

}  // namespace
}  // namespace consoletest
