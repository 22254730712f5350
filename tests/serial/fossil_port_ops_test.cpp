// The port operations in local and FOSSIL mode, and the receive ring as the port
// operations read it.
#include <gtest/gtest.h>

#include "console/key_input.h"
#include "platform/fossil.h"
#include "serial/port_ops.h"
#include "serial/port_state.h"
#include "serial/uart_driver.h"
#include "support/console_fixture.h"

namespace consoletest {
namespace {

TEST(PortOpsLocal, NoPortIsTouched) {
    Door d(Path::Local);
    d.m.AttachFossilCaller(0);  // even a resident driver is left alone
    d.m.Caller(0).Receive("abc");
    d.m.Caller(0).SetCarrier(false);
    const UartPortState before = PortState;

    EXPECT_TRUE(CarrierDetected());
    EXPECT_EQ(ReadRemoteChar(), 0);
    EXPECT_TRUE(RxEmpty());
    EXPECT_TRUE(TxHasRoom());
    OpenPort();
    ClosePort();
    EXPECT_TRUE(CarrierDetected());

    EXPECT_FALSE(PortState.PortOpen);
    EXPECT_EQ(PortState.RxCount, before.RxCount);
    EXPECT_EQ(PortState.TxCount, before.TxCount);
    EXPECT_EQ(PortState.SavedVector, before.SavedVector);
    EXPECT_TRUE(d.m.FossilCalls().empty());
    EXPECT_EQ(d.m.Caller(0).Pending(), 3u);
    EXPECT_EQ(d.m.ConsoleOutput(), "");
    EXPECT_FALSE(DoorInfo.FossilActive);
}

TEST(PortOpsLocal, ALocalKeyIsNoReceivedCharacter) {
    Door d(Path::Local);
    d.m.Press("k");
    bool empty = false;
    std::uint8_t read = 1;
    bool waiting = false;
    d.Run([&] {
        empty = RxEmpty();
        read = ReadRemoteChar();
        waiting = InputWaiting();  // the UART path counts the keyboard as input
    });
    EXPECT_TRUE(empty);
    EXPECT_EQ(read, 0);
    EXPECT_TRUE(waiting);
}

TEST(PortOpsFossil, EachOperationIssuesItsFunctionOnThePort) {
    Door d(Path::Fossil, false, 2);
    sim::SimLine& line = d.m.Caller(1);
    line.Receive("z");
    // Ring state that would say "empty" or "full" if the UART branch were asked.
    PortState.PortOpen = true;
    PortState.RxCount = 0;
    PortState.TxCount = TxRingSize;

    EXPECT_TRUE(RxEmpty());
    EXPECT_TRUE(TxHasRoom());
    EXPECT_TRUE(d.m.FossilCalls().empty());

    EXPECT_EQ(ReadRemoteChar(), 'z');
    line.Receive("y");
    EXPECT_EQ(FossilReadChar(), 'y');
    EXPECT_TRUE(CarrierDetected());
    PurgeOutput();
    line.Receive("lost");
    PurgeInput();
    EXPECT_EQ(line.Pending(), 0u);
    FossilLocalChar('L');
    OpenPort();
    ClosePort();
    FossilDeinit();

    const std::uint8_t expected[] = {FossilReceive,     FossilReceive,      FossilStatus,
                                     FossilPurgeOutput, FossilPurgeInput,   FossilWriteLocal,
                                     FossilInitialise,  FossilDeinitialise, FossilDeinitialise};
    ASSERT_EQ(d.m.FossilCalls().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const sim::FossilCallRecord& call = d.m.FossilCalls()[i];
        EXPECT_EQ(call.Function(), expected[i]);
        if (call.Function() == FossilWriteLocal)
            EXPECT_EQ(call.ax & 0xFF, 'L');
        else
            EXPECT_EQ(call.dx, 1);  // COM2
    }
    EXPECT_EQ(d.m.ConsoleOutput(ConsoleChannel::FossilLocal), "L");
    // The UART rings were never touched.
    EXPECT_EQ(PortState.TxCount, TxRingSize);
    EXPECT_TRUE(DoorInfo.FossilActive);  // ClosePort does not leave FOSSIL mode
}

TEST(PortOpsFossil, InitSetsTheFlagOnlyOnTheSignatureAndNeverClearsIt) {
    const struct {
        const char* name;
        bool driverResident;
        bool activeBefore;
        bool activeAfter;
    } cases[] = {{"driver answers", true, false, true},
                 {"no driver", false, false, false},
                 {"no driver, set earlier", false, true, true},
                 {"driver answers again", true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimMachine m;
        ResetProgramState();
        DoorInfo.PortNumber = 3;
        DoorInfo.FossilPort = 2;
        DoorInfo.FossilActive = c.activeBefore;
        if (c.driverResident) m.AttachFossilCaller(2);
        FossilInit();
        EXPECT_EQ(DoorInfo.FossilActive, c.activeAfter);
        ASSERT_EQ(m.FossilCalls().size(), 1u);
        EXPECT_EQ(m.FossilCalls()[0].Function(), FossilInitialise);
        EXPECT_EQ(m.FossilCalls()[0].dx, 2);
        EXPECT_EQ(m.FossilCalls()[0].result == FossilSignature, c.driverResident);
    }
}

TEST(PortOpsFossil, OpenPortInitialisesAgainAndNothingElse) {
    Door d(Path::Fossil);
    DoorInfo.FossilActive = false;
    FossilInit();
    ASSERT_TRUE(DoorInfo.FossilActive);
    OpenPort();
    EXPECT_EQ(d.m.CountFossilCalls(FossilInitialise), 2);
    EXPECT_EQ(d.m.FossilCalls().size(), 2u);
    EXPECT_FALSE(PortState.PortOpen);
    EXPECT_TRUE(d.m.Raw().fossil[0].initialised);
}

TEST(PortOpsFossil, CarrierIsStatusAlBitSevenAlone) {
    // The status also carries AH's data-ready bit and AL's always-set bit 3; only AL bit 7
    // (DCD) may decide, with or without data waiting.
    const struct {
        const char* name;
        bool carrier;
        const char* waiting;
    } cases[] = {{"carrier, idle", true, ""},
                 {"carrier, data waiting", true, "x"},
                 {"no carrier, idle", false, ""},
                 {"no carrier, data waiting", false, "x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Door d(Path::Fossil, false, 4);
        d.m.Caller(3).Receive(c.waiting);
        d.m.Caller(3).SetCarrier(c.carrier);
        EXPECT_EQ(CarrierDetected(), c.carrier);
        ASSERT_EQ(d.m.FossilCalls().size(), 1u);
        const sim::FossilCallRecord& call = d.m.FossilCalls()[0];
        EXPECT_EQ(call.Function(), FossilStatus);
        EXPECT_EQ(call.dx, 3);
        EXPECT_EQ((call.result & 0x80) != 0, c.carrier);
        EXPECT_EQ((call.result & 0x0100) != 0, *c.waiting != '\0');
    }
}

TEST(PortOpsFossil, InputWaitingIsTheDataReadyBitAndNeverTheKeyboard) {
    Door d(Path::Fossil);
    d.m.Press("k");
    bool withKeyOnly = true;
    bool withData = false;
    d.Run([&] {
        withKeyOnly = InputWaiting();
        d.m.Caller(0).Receive("r");
        withData = InputWaiting();
        // A FOSSIL state with local mode set takes nothing from the line.
        DoorInfo.LocalMode = true;
        EXPECT_FALSE(InputWaiting());
        DoorInfo.LocalMode = false;
    });
    EXPECT_FALSE(withKeyOnly);
    EXPECT_TRUE(withData);
}

// The receive ring as the port operations read it; the ring is filled by hand here, as
// the interrupt handler would leave it.
void FillRx(std::uint16_t tail, const std::string& bytes) {
    std::uint16_t slot = tail;
    for (char b : bytes) {
        PortState.RxRing[slot - 1] = static_cast<std::uint8_t>(b);
        slot = slot == RxRingSize ? 1 : static_cast<std::uint16_t>(slot + 1);
    }
    PortState.RxTail = tail;
    PortState.RxHead = slot;
    PortState.RxCount = static_cast<std::uint16_t>(bytes.size());
}

TEST(PortOpsUartRing, ReadsOldestFirstAcrossTheWrap) {
    const struct {
        const char* name;
        std::uint16_t tail;
    } cases[] = {{"from the first slot", 1}, {"across the end", RxRingSize - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimMachine m;
        ResetProgramState();
        DoorInfo.PortNumber = 1;
        PortState.PortOpen = true;
        FillRx(c.tail, "abc");
        EXPECT_FALSE(RxEmpty());
        EXPECT_EQ(ReadRemoteChar(), 'a');
        EXPECT_EQ(ReadRemoteChar(), 'b');
        EXPECT_EQ(ReadRemoteChar(), 'c');
        EXPECT_TRUE(RxEmpty());
        EXPECT_EQ(ReadRemoteChar(), 0);
        EXPECT_EQ(PortState.RxTail, PortState.RxHead);
        EXPECT_TRUE(m.FossilCalls().empty());
    }
}

TEST(PortOpsUartRing, ClosedPortReportsNothingWhateverTheRingHolds) {
    sim::SimMachine m;
    ResetProgramState();
    DoorInfo.PortNumber = 1;
    FillRx(1, "abc");
    PortState.TxCount = TxRingSize;
    EXPECT_TRUE(RxEmpty());
    EXPECT_EQ(ReadRemoteChar(), 0);
    EXPECT_TRUE(TxHasRoom());
    EXPECT_FALSE(CarrierDetected());  // no port open: no carrier
    PortState.PortOpen = true;
    EXPECT_FALSE(TxHasRoom());
    PortState.TxCount = TxRingSize - 1;
    EXPECT_TRUE(TxHasRoom());
}

TEST(PortOpsUartRing, PurgesEmptyTheRings) {
    sim::SimMachine m;
    ResetProgramState();
    DoorInfo.PortNumber = 1;
    PortState.PortOpen = true;
    FillRx(700, "abc");
    PortState.TxHead = 9;
    PortState.TxTail = 5;
    PortState.TxCount = 4;
    PurgeOutput();
    EXPECT_EQ(PortState.TxCount, 0);
    EXPECT_EQ(PortState.TxHead, PortState.TxTail);
    EXPECT_EQ(PortState.RxCount, 3);
    PurgeInput();
    EXPECT_TRUE(RxEmpty());
    EXPECT_EQ(PortState.RxHead, PortState.RxTail);
    EXPECT_TRUE(m.FossilCalls().empty());
}

}  // namespace
}  // namespace consoletest
