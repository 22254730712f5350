// Opening and closing the port: what the UART, the 8259 and the vector table hold after.
#include "support/uart_driver_fixture.h"

namespace uarttest {
namespace {

using namespace uart;

struct ComCase {
    int com;
    std::uint8_t vector;
    std::uint8_t picBit;
};
const ComCase Coms[] = {{1, 0x0C, 0x10}, {2, 0x0B, 0x08}, {3, 0x0C, 0x10}, {4, 0x0B, 0x08}};

TEST_F(DriverTest, OpenProgramsTheUartAndUnmasksOnlyItsLine) {
    for (const ComCase& c : Coms) {
        SCOPED_TRACE(c.com);
        ResetProgramState();
        Attach(c.com);
        DosSetVector(c.vector, BoardHandler);
        PortOut(Reg(c.com, Mcr), McrDtr | McrOut1);
        PortOut(0x21, 0xFF);
        PortState.TxHead = 9;
        PortState.RxCount = 3;

        OpenPort();

        ASSERT_TRUE(PortState.PortOpen);
        EXPECT_EQ(PortState.DataPort, Hardware::ComAddress[c.com]);
        EXPECT_EQ(PortState.MsrPort, Hardware::ComAddress[c.com] + 6);
        EXPECT_EQ(PortState.VectorNumber, c.vector);
        EXPECT_EQ(PortState.PicBit, c.picBit);
        EXPECT_EQ(PortIn(Reg(c.com, Lcr)), 0x03);
        EXPECT_EQ(PortIn(Reg(c.com, Mcr)), McrDtr | McrRts | McrOut2);  // DTR kept, OUT1 off
        EXPECT_EQ(PortIn(Reg(c.com, Ier)), IerRdi);
        EXPECT_EQ(PortIn(0x21), 0xFF & ~c.picBit);
        EXPECT_EQ(DosGetVector(c.vector), UartIsr);
        EXPECT_EQ(PortState.SavedVector, BoardHandler);
        EXPECT_EQ(PortState.TxHead, 1);
        EXPECT_EQ(PortState.RxCount, 0);
        EXPECT_TRUE(CarrierDetected());
        EXPECT_EQ(sim_.Hw().ComUart(c.com)->Divisor(), 0x0C);  // the speed is left alone
        ClosePort();
    }
}

TEST_F(DriverTest, DtrFoundOffStaysOff) {
    sim::SimLine& line = Attach(1);
    OpenPort();
    EXPECT_EQ(PortIn(Reg(1, Mcr)), McrRts | McrOut2);
    EXPECT_FALSE(line.dtr);
    EXPECT_TRUE(line.rts);
}

struct RefusedCase {
    const char* name;
    int fitted;  // COM port with a UART, 0 for none
    int named;   // PortNumber
};

TEST_F(DriverTest, OpenRefusesAPortItCannotDrive) {
    const RefusedCase cases[] = {
        {"port 0", 1, 0}, {"port 5", 1, 5}, {"port -1", 1, -1}, {"no UART at COM2", 1, 2}};
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimMachine fresh;
        ResetProgramState();
        fresh.AttachUartCaller(c.fitted, UartKind::Ns16450);
        DoorInfo.PortNumber = static_cast<std::int16_t>(c.named);
        DosSetVector(0x0B, BoardHandler);
        DosSetVector(0x0C, BoardHandler);
        const std::uint8_t mask = PortIn(0x21);

        OpenPort();

        EXPECT_FALSE(PortState.PortOpen);
        EXPECT_FALSE(CarrierDetected());
        EXPECT_EQ(PortIn(0x21), mask);
        EXPECT_EQ(DosGetVector(0x0B), BoardHandler);
        EXPECT_EQ(DosGetVector(0x0C), BoardHandler);
        EXPECT_EQ(PortIn(Reg(c.fitted, Mcr)), 0);
        EXPECT_EQ(PortIn(Reg(c.fitted, Lcr)), 0);
    }
}

TEST_F(DriverTest, SecondOpenChangesNothing) {
    Attach(1);
    OpenPort();
    PortOut(Reg(1, Mcr), McrDtr | McrRts | McrOut2 | McrOut1);
    PortState.RxCount = 0;
    const UartPortState before = PortState;
    OpenPort();
    EXPECT_EQ(PortIn(Reg(1, Mcr)), McrDtr | McrRts | McrOut2 | McrOut1);
    EXPECT_EQ(PortState.SavedMcr, before.SavedMcr);
    EXPECT_EQ(PortState.SavedPicMask, before.SavedPicMask);
    EXPECT_EQ(PortState.SavedVector, before.SavedVector);
}

TEST_F(DriverTest, CloseRestoresWhatOpenFoundAndOnlyThePortsMaskBit) {
    for (bool maskedAtOpen : {true, false}) {
        SCOPED_TRACE(maskedAtOpen);
        sim::SimMachine fresh;
        ResetProgramState();
        fresh.AttachUartCaller(1, UartKind::Ns16450);
        Name(1);
        DosSetVector(0x0C, BoardHandler);
        PortOut(Reg(1, Ier), IerMsi | IerRlsi);
        PortOut(Reg(1, Mcr), McrDtr | McrRts);
        PortOut(0x21, maskedAtOpen ? 0xB8 : 0xA8);
        OpenPort();
        ASSERT_TRUE(PortState.PortOpen);
        PortOut(0x21, static_cast<std::uint8_t>(PortIn(0x21) ^ 0x81));  // others change meanwhile

        ClosePort();

        EXPECT_FALSE(PortState.PortOpen);
        EXPECT_EQ(PortIn(Reg(1, Ier)), IerMsi | IerRlsi);
        EXPECT_EQ(PortIn(Reg(1, Mcr)), McrDtr | McrRts);
        EXPECT_EQ(PortIn(Reg(1, Lcr)), 0x03);
        EXPECT_EQ(PortIn(0x21), (maskedAtOpen ? 0xB8 : 0xA8) ^ 0x81);
        EXPECT_EQ(DosGetVector(0x0C), BoardHandler);
    }
}

TEST_F(DriverTest, CloseWithThePortNotOpenChangesNothing) {
    Attach(1);
    DosSetVector(0x0C, BoardHandler);
    PortOut(Reg(1, Ier), IerMsi);
    PortOut(Reg(1, Mcr), McrDtr);
    ClosePort();
    EXPECT_EQ(PortIn(Reg(1, Ier)), IerMsi);
    EXPECT_EQ(PortIn(Reg(1, Mcr)), McrDtr);
    EXPECT_EQ(PortIn(0x21), pic::BiosMask);
    EXPECT_EQ(DosGetVector(0x0C), BoardHandler);
}

TEST_F(DriverTest, FossilModeOpensAndClosesThroughTheDriver) {
    sim_.AttachFossilCaller(0);
    Attach(1);
    DoorInfo.FossilActive = true;
    OpenPort();
    ClosePort();
    EXPECT_FALSE(PortState.PortOpen);
    EXPECT_EQ(sim_.CountFossilCalls(FossilInitialise), 1);
    EXPECT_EQ(sim_.CountFossilCalls(FossilDeinitialise), 1);
    EXPECT_EQ(PortIn(Reg(1, Lcr)), 0);  // the UART was not touched
    EXPECT_EQ(DosGetVector(0x0C), nullptr);
}

TEST_F(DriverTest, SharedVectorsServeTheOpenedPortOnly) {
    for (int com : {3, 4}) {
        SCOPED_TRACE(com);
        sim::SimMachine fresh;
        ResetProgramState();
        sim::SimLine& partner = fresh.AttachUartCaller(com - 2, UartKind::Ns16450);
        sim::SimLine& line = fresh.AttachUartCaller(com, UartKind::Ns16450);
        Name(com);
        partner.Receive("no");
        OpenPort();
        line.Receive("yes");
        Pass(20);
        EXPECT_EQ(ReadAll(), "yes");
        EXPECT_EQ(partner.Pending(), 1u);  // COM1/COM2 is left as it was: one byte in its RBR
        QueueTxByte('!');
        Pass(5);
        EXPECT_EQ(line.output, "!");
        EXPECT_EQ(partner.output, "");
    }
}

}  // namespace
}  // namespace uarttest
