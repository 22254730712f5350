// Interrupt delivery on the simulated PC: from a UART through the 8259 to the handler in
// the vector table, as the processor would take it.
#include <gtest/gtest.h>

#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/hw/hardware.h"
#include "platform/sim/machine.h"

namespace {

using namespace uart;

constexpr std::uint16_t Com1 = 0x3F8;

struct Seen {
    int calls = 0;
    int depth = 0;
    int deepest = 0;
    bool flagInside = true;
    std::string bytes;
};
Seen Seen;

// Serves received data, with a platform call inside, and ends the interrupt.
void CountingHandler() {
    ++Seen.calls;
    Seen.deepest = std::max(Seen.deepest, ++Seen.depth);
    Seen.flagInside = TheMachine().hw->InterruptFlag();
    while (!(PortIn(Com1 + IirFcr) & IirNoInt))
        Seen.bytes.push_back(static_cast<char>(PortIn(Com1)));
    PortOut(0x20, 0x20);
    --Seen.depth;
}

class Delivery : public testing::Test {
  protected:
    void SetUp() override {
        Seen = {};
        line_ = &sim_.AttachUartCaller(1, UartKind::Ns16450);
        DosSetVector(0x0C, CountingHandler);
        PortOut(Com1 + Mcr, McrOut2);
        PortOut(Com1 + Ier, IerRdi);
        PortOut(0x21, 0x00);
    }
    static void Pass(int calls) {
        for (int i = 0; i < calls; ++i) PortIn(0x80);
    }
    sim::SimMachine sim_;
    sim::SimLine* line_ = nullptr;
};

TEST_F(Delivery, HandlerRunsWithInterruptsDisabledAndNotReentrantly) {
    line_->Receive("abc");
    Pass(10);
    EXPECT_EQ(Seen.bytes, "abc");
    EXPECT_EQ(Seen.calls, 3);
    EXPECT_EQ(Seen.deepest, 1);
    EXPECT_FALSE(Seen.flagInside);
    EXPECT_TRUE(sim_.Hw().InterruptFlag());  // IRET gave the flag back
}

TEST_F(Delivery, NothingIsTakenWhileInterruptsAreDisabled) {
    DisableInterrupts();
    line_->Receive("a");
    Pass(5);
    EXPECT_EQ(Seen.calls, 0);
    EXPECT_EQ(sim_.Hw().Pic().Requests(), 0x10);
    EnableInterrupts();
    EXPECT_EQ(Seen.bytes, "a");
}

TEST_F(Delivery, WaitForInterruptServesAPendingOneAtOnceOrLetsTimePass) {
    const std::int64_t start = sim_.Now();
    WaitForInterrupt();
    EXPECT_EQ(Seen.calls, 0);
    EXPECT_GT(sim_.Now(), start);  // nothing came: a timer tick's worth of time went by
    line_->Receive("x");
    const std::int64_t before = sim_.Now();
    WaitForInterrupt();
    EXPECT_EQ(Seen.bytes, "x");
    EXPECT_EQ(sim_.Now(), before);
}

TEST_F(Delivery, UnhookedVectorIsMaskedByTheBiosHandler) {
    DosSetVector(0x0C, nullptr);
    line_->Receive("a");
    Pass(3);
    EXPECT_EQ(sim_.Hw().Pic().Mask() & 0x10, 0x10);
    EXPECT_EQ(sim_.Hw().Pic().InService(), 0);
}

TEST_F(Delivery, PortsWithoutADeviceReadFloating) {
    EXPECT_EQ(PortIn(0x2F8 + Lsr), 0xFF);  // no UART fitted at COM2
    EXPECT_EQ(PortIn(0x3E8 + Ier), 0xFF);
    PortOut(0x2F8 + Scr, 0x12);
    EXPECT_EQ(PortIn(0x2F8 + Scr), 0xFF);
    EXPECT_EQ(PortIn(Com1 + Lsr), LsrThre | LsrTemt);
}

}  // namespace
