// Bytes through the driver's rings and interrupt handler, against the UART and 8259 models.
#include "support/uart_driver_fixture.h"

namespace uarttest {
namespace {

using namespace uart;

std::string Pattern(std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) s.push_back(static_cast<char>(i * 7 % 251));
    return s;
}

class Rings : public DriverTest, public testing::WithParamInterface<UartKind> {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        line_ = &Attach(1, GetParam());
        OpenPort();
        ASSERT_TRUE(PortState.PortOpen);
    }
    // Until the line and the UART have handed over every byte.
    void Drain() {
        for (int i = 0;
             i < 100000 && (line_->Pending() > 0 || sim_.ComUart(1)->ReceiverHeld() > 0 ||
                            PortState.TxCount > 0 || !sim_.ComUart(1)->TransmitterIdle());
             ++i)
            Pass(1);
    }
    sim::SimLine* line_ = nullptr;
};

TEST_P(Rings, ReceivedBytesArriveInOrder) {
    line_->Receive("hello");
    Drain();
    EXPECT_EQ(PortState.RxCount, 5);
    EXPECT_EQ(ReadAll(), "hello");
    EXPECT_EQ(ReadRemoteChar(), 0);  // an empty ring reads as NUL
}

TEST_P(Rings, FullReceiveRingDropsTheNextByte) {
    const std::string sent = Pattern(1025);
    line_->Receive(sent);
    Drain();
    EXPECT_EQ(line_->Pending(), 0u);
    EXPECT_EQ(PortState.RxCount, 1024);
    EXPECT_EQ(ReadAll(), sent.substr(0, 1024));
    EXPECT_EQ(PortState.RxCount, 0);
}

TEST_P(Rings, ReceiveRingWrapsFromSlot1024ToSlot1) {
    line_->Receive(std::string(1000, 'x'));
    Drain();
    ASSERT_EQ(ReadAll(), std::string(1000, 'x'));
    const std::string sent = Pattern(30);
    line_->Receive(sent);
    Drain();
    EXPECT_EQ(PortState.RxRing[1023], static_cast<std::uint8_t>(sent[23]));  // slot 1024
    EXPECT_EQ(PortState.RxRing[0], static_cast<std::uint8_t>(sent[24]));     // slot 1
    EXPECT_EQ(PortState.RxHead, 7);
    EXPECT_EQ(ReadAll(), sent);
    EXPECT_EQ(PortState.RxTail, 7);
}

TEST_P(Rings, TransmitRingWrapsFromSlot2048ToSlot1) {
    PortState.TxHead = PortState.TxTail = 2047;
    for (char c : std::string("xyz")) QueueTxByte(static_cast<std::uint8_t>(c));
    Drain();
    EXPECT_EQ(line_->output, "xyz");
    EXPECT_EQ(PortState.TxRing[0], 'z');
    EXPECT_EQ(PortState.TxTail, 2);
}

TEST_P(Rings, ThrEmptyInterruptIsOnOnlyWhileBytesAreQueued) {
    QueueTxByte('a');
    EXPECT_EQ(sim_.ComUart(1)->PeekIer(), IerRdi | IerThri);
    Drain();
    EXPECT_EQ(line_->output, "a");
    EXPECT_EQ(sim_.ComUart(1)->PeekIer(), IerRdi);  // the first THR-empty with nothing queued
    QueueTxByte('b');
    QueueTxByte('c');
    Drain();
    EXPECT_EQ(line_->output, "abc");
    EXPECT_EQ(sim_.ComUart(1)->PeekIer(), IerRdi);
}

TEST_P(Rings, FullTransmitRingWaitsForTheHandlerAndLosesNothing) {
    const std::string queued = Pattern(2048);
    PortOut(0x21, PortIn(0x21) | 0x10);  // hold the handler off
    for (char c : queued) QueueTxByte(static_cast<std::uint8_t>(c));
    EXPECT_EQ(PortState.TxCount, 2048);
    EXPECT_EQ(line_->output, "");
    PortOut(0x21, static_cast<std::uint8_t>(PortIn(0x21) & ~0x10));

    QueueTxByte('!');
    // It went into slot 1 only once the handler had sent the byte that slot held.
    EXPECT_EQ(PortState.TxHead, 2);
    EXPECT_EQ(PortState.TxRing[0], '!');
    EXPECT_LT(PortState.TxCount, 2048);
    Drain();
    EXPECT_EQ(line_->output, queued + "!");
}

TEST_P(Rings, EchoWhileReceiving) {
    line_->Receive("ping");
    for (int i = 0; i < 4; ++i) {
        while (RxEmpty()) Pass(1);
        QueueTxByte(ReadRemoteChar());
    }
    Drain();
    EXPECT_EQ(line_->output, "ping");
}

INSTANTIATE_TEST_SUITE_P(Kinds, Rings,
                         testing::Values(UartKind::Ins8250, UartKind::Ns16450, UartKind::Ns16550A));

TEST_F(DriverTest, LeftoverFifosAreServedByTheCauseBitsAlone) {
    sim::SimLine& line = Attach(2, UartKind::Ns16550A);
    PortOut(Reg(2, IirFcr), 0xC7);  // another program's FIFOs, trigger at 14 bytes
    OpenPort();
    EXPECT_EQ(PortIn(Reg(2, IirFcr)), 0xC1);
    line.Receive("ab");  // below the trigger: they come by the FIFO time-out, IIR CCh
    Pass(10);
    EXPECT_EQ(ReadAll(), "ab");
    QueueTxByte('c');
    Pass(5);
    EXPECT_EQ(line.output, "c");
    EXPECT_TRUE(sim_.ComUart(2)->FifosEnabled());  // the driver left them as found
}

TEST_F(DriverTest, CarrierFollowsTheLine) {
    sim::SimLine& line = Attach(1);
    OpenPort();
    EXPECT_TRUE(CarrierDetected());
    line.SetCarrier(false);
    EXPECT_FALSE(CarrierDetected());
}

// Handlers that break the rules of an edge-triggered 8259.
int Calls = 0;
std::string Got;

void ForgetsItsEoi() {
    ++Calls;
    while (!(PortIn(0x3F8 + IirFcr) & IirNoInt)) Got.push_back(static_cast<char>(PortIn(0x3F8)));
}

void ServesOneCause() {
    ++Calls;
    if ((PortIn(0x3F8 + IirFcr) & IirCauseMask) == IirRdi)
        Got.push_back(static_cast<char>(PortIn(0x3F8)));
    PortOut(0x20, 0x20);
}

TEST_F(DriverTest, HandlerWithoutEoiStallsTheLine) {
    Calls = 0;
    Got.clear();
    sim::SimLine& line = Attach(1, UartKind::Ns16450);
    OpenPort();
    DosSetVector(0x0C, ForgetsItsEoi);
    line.Receive("abc");
    Pass(20);
    EXPECT_EQ(Got, "a");
    EXPECT_EQ(Calls, 1);
    PortOut(0x20, 0x20);  // the missing EOI lets the waiting request through
    Pass(20);
    EXPECT_EQ(Got, "ab");
}

TEST_F(DriverTest, HandlerLeavingACauseStallsTheLine) {
    for (bool proper : {false, true}) {
        SCOPED_TRACE(proper);
        Calls = 0;
        Got.clear();
        sim::SimMachine fresh;
        ResetProgramState();
        sim::SimLine& line = fresh.AttachUartCaller(1, UartKind::Ns16450);
        Name(1);
        OpenPort();
        if (!proper) DosSetVector(0x0C, ServesOneCause);
        DisableInterrupts();
        line.Receive("xyz");
        Pass(2);
        PortOut(0x3F8 + Ier, IerRdi | IerThri);  // received data and THR empty together
        EnableInterrupts();
        Pass(50);
        if (proper) {
            EXPECT_EQ(ReadAll(), "xyz");
        } else {
            // THR empty was never served: the IRQ line stays high and no edge comes again.
            EXPECT_EQ(Got, "x");
            EXPECT_EQ(Calls, 1);
            EXPECT_TRUE(fresh.ComUart(1)->IrqLevel());
        }
    }
}

}  // namespace
}  // namespace uarttest
