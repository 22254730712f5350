// Whole caller sessions with no FOSSIL driver: the door drives COM2's UART itself, and the
// UART, the 8259's mask and the vector are as the board left them once the door has ended.
#include <gtest/gtest.h>

#include <string>

#include "app/driver.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/sim/machine.h"
#include "serial/port_state.h"
#include "support/program_state.h"

namespace {

constexpr std::uint16_t Ier = 0x2F9;
constexpr std::uint16_t Mcr = 0x2FC;
constexpr std::uint16_t Lcr = 0x2FB;
constexpr std::uint8_t Com2Vector = 0x0B;
constexpr std::uint8_t BoardMask = 0xB0;  // IRQ 3 (COM2) open, as a board might leave it
constexpr std::uint8_t BoardMcr = 0x01;   // DTR up, no OUT2

std::string Dos(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text.append(line).append("\r\n");
    return text;
}

void BoardHandler() {}

struct UartSession {
    UartSession() {
        ResetProgramState();
        caller = &m.AttachUartCaller(2, UartKind::Ns16550A);
        m.AddFile("DOOR.SYS", Dos({"ANN CALLER", "2", "9600", "30", "GR", "1"}));
        m.AddFile("MERVANO.CNF", Dos({"2", "1", "ACME", "BOLT"}));
        m.AddFile("MENU1.ANS", "\x1b[0;1;36;40mMENU ONE\r\n 1 Acme  2 Bolt\r\n\x1a");
        m.AddFile("MERVANO.AAA", Dos({"ACME           YAcme Widgets",
                                      "ACME           W12 Main Street", "ACME           !"}));
        // What the board software left in the machine before it started the door.
        DosSetVector(Com2Vector, BoardHandler);
        PortOut(0x21, BoardMask);
        PortOut(Mcr, BoardMcr);
        boardIer = PortIn(Ier);
    }

    void ExpectPortAsTheBoardLeftIt() {
        EXPECT_FALSE(PortState.PortOpen);
        EXPECT_EQ(DosGetVector(Com2Vector), BoardHandler);
        EXPECT_EQ(PortIn(0x21) & 0x08, BoardMask & 0x08);
        EXPECT_EQ(PortIn(Mcr), BoardMcr);
        EXPECT_EQ(PortIn(Ier), boardIer);
        EXPECT_EQ(PortIn(Lcr), 0x03);           // the character format is not put back
        EXPECT_EQ(m.FossilCalls().size(), 1u);  // asked once for a driver, none answered
    }

    sim::SimMachine m;
    sim::SimLine* caller = nullptr;
    std::uint8_t boardIer = 0;
};

TEST(UartSession, CallerBrowsesAListingAndLeaves) {
    UartSession s;
    s.m.Expect("Continue -> ").Type("\r");
    s.m.Expect("exit -> ").Type("1\r");
    s.m.Expect("Press ENTER To Continue - >").Type("\r");
    s.m.Expect("exit -> ").Type("\r");
    EXPECT_EQ(s.m.Run(MervanoMain), 0);
    EXPECT_TRUE(s.m.ScriptDone());
    const std::string& out = s.caller->output;
    EXPECT_NE(out.find("Mervano Registry Version 2.0"), std::string::npos);
    EXPECT_NE(out.find("(2 current listings)"), std::string::npos);
    EXPECT_NE(out.find("MENU ONE"), std::string::npos);
    EXPECT_NE(out.find("\x1b[0;1;33;40mAcme Widgets\r\n"), std::string::npos);
    EXPECT_NE(out.find("\x1b[0;1;37;40m12 Main Street\r\n"), std::string::npos);
    // The typed digit is echoed through the transmit ring.
    EXPECT_NE(out.find("exit -> 1\r\n"), std::string::npos);
    // Everything the caller got is mirrored on the local screen.
    EXPECT_EQ(s.m.ConsoleOutput(ConsoleChannel::Dos), out);
    s.ExpectPortAsTheBoardLeftIt();
}

TEST(UartSession, QuitAtTheIntroductionRestoresThePort) {
    UartSession s;
    s.m.Expect("Continue -> ").Type("q");
    EXPECT_EQ(s.m.Run(MervanoMain), 0);
    EXPECT_TRUE(s.caller->output.ends_with("Continue -> q\r\n"));
    s.ExpectPortAsTheBoardLeftIt();
}

TEST(UartSession, FatalErrorInAListingRestoresThePort) {
    UartSession s;
    s.m.FailReadsAfter("MERVANO.AAA", 0);
    s.m.Expect("Continue -> ").Type("\r");
    s.m.Expect("exit -> ").Type("1\r");
    EXPECT_EQ(s.m.Run(MervanoMain), 0);
    EXPECT_EQ(s.caller->output.find("Acme Widgets"), std::string::npos);
    EXPECT_EQ(s.m.ConsoleOutput().find("Runtime error"), std::string::npos);
    s.ExpectPortAsTheBoardLeftIt();
}

TEST(UartSession, CarrierLostInTheMenusEndsTheDoor) {
    UartSession s;
    s.m.Expect("Continue -> ").Type("\r");
    s.m.Expect("exit -> ").DropCarrier();
    EXPECT_EQ(s.m.Run(MervanoMain), 0);
    EXPECT_TRUE(s.m.ScriptDone());
    s.ExpectPortAsTheBoardLeftIt();
}

}  // namespace
