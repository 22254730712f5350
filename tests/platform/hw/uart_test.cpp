// The 8250-family UART model on its own: register values after each kind of change.
#include "platform/hw/uart.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/sim/machine.h"

namespace {

using namespace uart;

constexpr std::uint16_t Base = 0x3F8;

class UartModel : public testing::Test {
  protected:
    void Fit(UartKind kind) { u_ = std::make_unique<Uart>(Base, kind, &line_); }
    std::uint8_t Read(std::uint16_t reg) { return u_->In(Base + reg); }
    void Write(std::uint16_t reg, std::uint8_t value) { u_->Out(Base + reg, value); }
    // A change on DCD, sampled at the next character time.
    void CarrierChange() {
        line_.SetCarrier(!line_.Carrier());
        u_->Tick();
    }

    sim::SimLine line_;
    std::unique_ptr<Uart> u_;
};

TEST_F(UartModel, ResetStateOfEachKind) {
    for (UartKind kind : {UartKind::Ins8250, UartKind::Ns16450, UartKind::Ns16550A}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Fit(kind);
        EXPECT_EQ(Read(Lsr), LsrThre | LsrTemt);
        EXPECT_EQ(Read(IirFcr), IirNoInt);
        EXPECT_EQ(Read(Ier), 0);
        EXPECT_EQ(Read(Mcr), 0);
        EXPECT_EQ(Read(Msr), MsrDcd | MsrDsr | MsrCts);
        EXPECT_FALSE(u_->IrqLevel());
        Write(Scr, 0x5A);
        // The first 8250 has no scratch register: nothing answers there.
        EXPECT_EQ(Read(Scr), kind == UartKind::Ins8250 ? 0xFF : 0x5A);
    }
}

struct PriorityCase {
    const char* name;
    std::uint8_t ier;
    bool lineError;
    bool data;
    bool thrFull;
    bool modemChange;
    std::uint8_t iir;
};

TEST_F(UartModel, PendingCausesToIir) {
    const std::uint8_t all = IerRdi | IerThri | IerRlsi | IerMsi;
    const PriorityCase cases[] = {
        {"all four pending", all, true, true, false, true, IirRlsi},
        {"data, THR empty, modem", all, false, true, false, true, IirRdi},
        {"THR empty and modem", all, false, false, false, true, IirThri},
        {"modem alone", all, false, false, true, true, IirMsi},
        {"line error with its interrupt off", IerRdi | IerThri, true, true, false, true, IirRdi},
        {"data with its interrupt off", IerThri | IerMsi, false, true, false, true, IirThri},
        {"everything pending, nothing enabled", 0, true, true, false, true, IirNoInt},
        {"enabled but nothing pending", all, false, false, true, false, IirNoInt},
        {"line error without data", all, true, false, true, false, IirRlsi},
    };
    for (const PriorityCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fit(UartKind::Ns16450);
        if (c.modemChange) CarrierChange();
        if (c.lineError && !c.data) {
            u_->Receive('e', LsrPe);
            Read(RbrThr);
        }
        if (c.data) u_->Receive('d', c.lineError ? LsrFe : 0);
        if (c.thrFull) Write(RbrThr, 't');
        Write(Ier, c.ier);
        EXPECT_EQ(u_->PeekIir(), c.iir);
    }
}

TEST_F(UartModel, ThrEmptyIsClearedByReadingIirOnlyWhenReported) {
    Fit(UartKind::Ns16450);
    u_->Receive('a');
    Write(Ier, IerRdi | IerThri);
    EXPECT_EQ(Read(IirFcr), IirRdi);
    EXPECT_EQ(Read(RbrThr), 'a');
    // Received data was reported, so the THR-empty cause survived that IIR read.
    EXPECT_EQ(Read(IirFcr), IirThri);
    EXPECT_EQ(Read(IirFcr), IirNoInt);
}

TEST_F(UartModel, ThrEmptyRaisedByEnablingWhileIdleAndClearedByWritingThr) {
    Fit(UartKind::Ns16450);
    Write(Ier, IerThri);
    EXPECT_EQ(u_->PeekIir(), IirThri);
    Write(RbrThr, 'x');
    EXPECT_EQ(u_->PeekIir(), IirNoInt);
    // Writing IER again with the bit already set raises nothing while THR is full.
    Write(Ier, IerThri);
    EXPECT_EQ(u_->PeekIir(), IirNoInt);
    u_->Tick();  // THR to the shift register: THR is empty again
    EXPECT_EQ(u_->PeekIir(), IirThri);
    EXPECT_EQ(line_.output, "");
    u_->Tick();
    EXPECT_EQ(line_.output, "x");
    // Enabling with THR full waits for the holding register to empty.
    Write(Ier, 0);
    Write(RbrThr, 'y');
    Write(Ier, IerThri);
    EXPECT_EQ(u_->PeekIir(), IirNoInt);
}

TEST_F(UartModel, TransmitterStatusAsBytesMoveOut) {
    Fit(UartKind::Ins8250);
    Write(RbrThr, 'a');
    EXPECT_EQ(u_->PeekLsr(), 0);
    u_->Tick();
    EXPECT_EQ(u_->PeekLsr(), LsrThre);  // holding register free, shift register busy
    Write(RbrThr, 'b');
    u_->Tick();
    EXPECT_EQ(line_.output, "a");
    u_->Tick();
    EXPECT_EQ(line_.output, "ab");
    EXPECT_EQ(u_->PeekLsr(), LsrThre | LsrTemt);
}

TEST_F(UartModel, LineStatusErrorsClearOnRead) {
    Fit(UartKind::Ns16450);
    u_->Receive('a');
    u_->Receive('b', LsrPe);  // RBR still full: 'b' overruns it and takes its place
    EXPECT_EQ(Read(Lsr), LsrDr | LsrOe | LsrPe | LsrThre | LsrTemt);
    EXPECT_EQ(Read(Lsr), LsrDr | LsrThre | LsrTemt);
    EXPECT_EQ(Read(RbrThr), 'b');
    u_->Receive(0, LsrBi | LsrFe);
    Write(Ier, IerRlsi);
    EXPECT_EQ(Read(IirFcr), IirRlsi);
    EXPECT_EQ(Read(Lsr), LsrDr | LsrFe | LsrBi | LsrThre | LsrTemt);
    EXPECT_EQ(Read(IirFcr), IirNoInt);
}

TEST_F(UartModel, LineBytesWaitForRoomInTheReceiver) {
    Fit(UartKind::Ns16450);
    line_.Receive("abc");
    u_->Tick();
    u_->Tick();
    EXPECT_EQ(line_.Pending(), 2u);
    EXPECT_EQ(Read(Lsr) & LsrOe, 0);
    EXPECT_EQ(Read(RbrThr), 'a');
    EXPECT_EQ(Read(RbrThr), 'a');  // an empty RBR reads its last byte again
    u_->Tick();
    EXPECT_EQ(Read(RbrThr), 'b');
}

struct FcrCase {
    UartKind kind;
    std::uint8_t fcr;
    std::uint8_t iir;
};

TEST_F(UartModel, FifoControlToIirTopBits) {
    const FcrCase cases[] = {
        {UartKind::Ns16550A, FcrEnable, 0xC1},
        {UartKind::Ns16550A, 0xC7, 0xC1},
        {UartKind::Ns16550A, 0x00, 0x01},
        {UartKind::Ns16550A, FcrClearRx | FcrClearTx, 0x01},  // clears without enabling
        {UartKind::Ns16450, FcrEnable, 0x01},
        {UartKind::Ins8250, 0xC7, 0x01},
    };
    for (const FcrCase& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " FCR " << int{c.fcr});
        Fit(c.kind);
        Write(IirFcr, c.fcr);
        EXPECT_EQ(Read(IirFcr), c.iir);
        // Causes keep bits 6-7: THR empty reads C2h with the FIFOs on.
        Write(Ier, IerThri);
        EXPECT_EQ(Read(IirFcr), (c.iir & IirFifoEnabled) | IirThri);
    }
}

TEST_F(UartModel, FifoTriggerLevelAndTimeout) {
    Fit(UartKind::Ns16550A);
    Write(IirFcr, 0x40 | FcrEnable);  // trigger at 4 bytes
    Write(Ier, IerRdi);
    line_.Receive("abc");
    for (int i = 0; i < 3; ++i) u_->Tick();
    EXPECT_EQ(u_->PeekIir(), 0xC1);  // below the trigger, the line still busy
    u_->Tick();                      // a quiet character time
    EXPECT_EQ(u_->PeekIir(), 0xCC);
    EXPECT_EQ(Read(RbrThr), 'a');
    EXPECT_EQ(u_->PeekIir(), 0xC1);
    line_.Receive("de");
    u_->Tick();
    u_->Tick();
    EXPECT_EQ(u_->ReceiverHeld(), 4u);
    EXPECT_EQ(u_->PeekIir(), 0xC4);
}

TEST_F(UartModel, FullFifoKeepsItsBytesOnOverrun) {
    Fit(UartKind::Ns16550A);
    Write(IirFcr, FcrEnable);
    for (int i = 0; i < 17; ++i) u_->Receive(static_cast<std::uint8_t>('A' + i));
    EXPECT_EQ(Read(Lsr) & LsrOe, LsrOe);
    std::string got;
    while (Read(Lsr) & LsrDr) got.push_back(static_cast<char>(Read(RbrThr)));
    EXPECT_EQ(got, "ABCDEFGHIJKLMNOP");
}

struct IrqCase {
    std::uint8_t mcr;
    bool pending;
    bool irq;
};

TEST_F(UartModel, Out2GatesThePendingCauseOntoTheIrqLine) {
    const IrqCase cases[] = {
        {McrOut2, true, true},
        {McrDtr | McrRts | McrOut2, true, true},
        {McrDtr | McrRts | McrOut1, true, false},
        {0, true, false},
        {McrOut2, false, false},
        {McrOut2 | McrLoop, true, false},  // loop-back holds OUT2 inactive
    };
    for (const IrqCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "MCR " << int{c.mcr} << " pending " << c.pending);
        Fit(UartKind::Ns16450);
        Write(Mcr, c.mcr);
        if (!c.pending) Write(RbrThr, 't');
        Write(Ier, IerThri);
        EXPECT_EQ(u_->IrqLevel(), c.irq);
    }
}

TEST_F(UartModel, IrqLineFollowsTheCauseBeingServed) {
    Fit(UartKind::Ns16450);
    int changes = 0;
    u_->OnIrqChange([&] { ++changes; });
    Write(Mcr, McrOut2);
    Write(Ier, IerRdi);
    u_->Receive('a');
    EXPECT_TRUE(u_->IrqLevel());
    Read(RbrThr);
    EXPECT_FALSE(u_->IrqLevel());
    EXPECT_EQ(changes, 2);
}

struct LoopCase {
    std::uint8_t mcr;
    std::uint8_t msr;
};

TEST_F(UartModel, LoopbackMirrorsModemControlInModemStatus) {
    const LoopCase cases[] = {
        {0, 0},
        {McrDtr, MsrDsr},
        {McrRts, MsrCts},
        {McrOut1, MsrRi},
        {McrOut2, MsrDcd},
        {McrDtr | McrRts | McrOut1 | McrOut2, MsrDcd | MsrRi | MsrDsr | MsrCts},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "MCR " << int{c.mcr});
        Fit(UartKind::Ns16450);
        line_.SetCarrier(true);
        Write(Mcr, McrLoop | c.mcr);
        EXPECT_EQ(Read(Msr) & 0xF0, c.msr);
        EXPECT_FALSE(line_.dtr);  // the outputs to the modem are held inactive
        EXPECT_FALSE(line_.rts);
    }
}

TEST_F(UartModel, LoopbackSendsNothingOutAndReceivesNothingFromTheLine) {
    Fit(UartKind::Ns16450);
    Write(Mcr, McrLoop);
    line_.Receive("w");
    Write(RbrThr, 'L');
    u_->Tick();
    u_->Tick();
    EXPECT_EQ(line_.output, "");
    EXPECT_EQ(line_.Pending(), 1u);
    EXPECT_EQ(Read(RbrThr), 'L');
    // Modem-status deltas come from the looped outputs: RI's trailing edge only.
    Read(Msr);
    Write(Mcr, McrLoop | McrOut1);
    EXPECT_EQ(Read(Msr) & MsrDeltas, 0);
    Write(Mcr, McrLoop);
    EXPECT_EQ(Read(Msr) & MsrDeltas, MsrTeri);
}

TEST_F(UartModel, CarrierDetectFollowsTheLine) {
    Fit(UartKind::Ns16450);
    Write(Mcr, McrDtr | McrRts | McrOut2);
    EXPECT_TRUE(line_.dtr);
    EXPECT_TRUE(line_.rts);
    Write(Ier, IerMsi);
    CarrierChange();
    EXPECT_EQ(u_->PeekIir(), IirMsi);
    EXPECT_TRUE(u_->IrqLevel());
    EXPECT_EQ(Read(Msr), MsrDdcd | MsrDsr | MsrCts);
    EXPECT_EQ(Read(Msr), MsrDsr | MsrCts);
    EXPECT_EQ(u_->PeekIir(), IirNoInt);
    line_.SetCarrier(true);
    EXPECT_EQ(Read(Msr), MsrDcd | MsrDdcd | MsrDsr | MsrCts);  // sampled by the read itself
}

TEST_F(UartModel, DivisorLatchSharesTheFirstTwoAddresses) {
    Fit(UartKind::Ns16450);
    u_->Receive('r');
    Write(Ier, IerRdi);
    Write(Lcr, LcrDlab | 0x03);
    Write(Dll, 0x60);
    Write(Dlm, 0x00);
    EXPECT_EQ(Read(Dll), 0x60);
    EXPECT_EQ(u_->Divisor(), 0x0060);  // 1200 bit/s
    EXPECT_EQ(u_->PeekIer(), IerRdi);
    Write(Lcr, 0x03);
    EXPECT_EQ(Read(Ier), IerRdi);
    EXPECT_EQ(Read(RbrThr), 'r');
    EXPECT_EQ(line_.output, "");
}

}  // namespace
