// The driver against scripted port I/O: each read answers the next expected value, each
// write is checked against the next expected one, in order, across the UART and the 8259.
#include <deque>
#include <vector>

#include "support/uart_driver_fixture.h"

namespace uarttest {
namespace {

struct Io {
    bool in;
    std::uint16_t port;
    std::uint8_t value;
};
Io In(std::uint16_t port, std::uint8_t value) {
    return {true, port, value};
}
Io Out(std::uint16_t port, std::uint8_t value) {
    return {false, port, value};
}

class ScriptedPorts : public IoDevice {
  public:
    std::uint8_t In(std::uint16_t port) override {
        if (Next(true, port) && !expected.empty()) {
            const std::uint8_t v = expected.front().value;
            expected.pop_front();
            return v;
        }
        return 0xFF;
    }
    void Out(std::uint16_t port, std::uint8_t value) override {
        if (!Next(false, port)) return;
        if (expected.front().value != value)
            faults.push_back(Describe(false, port) + " wrote " + std::to_string(value) +
                             ", expected " + std::to_string(expected.front().value));
        expected.pop_front();
    }
    std::deque<Io> expected;
    std::vector<std::string> faults;

  private:
    static std::string Describe(bool in, std::uint16_t port) {
        return std::string(in ? "in " : "out ") + std::to_string(port);
    }
    bool Next(bool in, std::uint16_t port) {
        if (expected.empty()) {
            faults.push_back(Describe(in, port) + " after the script ended");
            return false;
        }
        if (expected.front().in != in || expected.front().port != port) {
            faults.push_back(Describe(in, port) + " where the script has " +
                             Describe(expected.front().in, expected.front().port));
            expected.clear();
            return false;
        }
        return true;
    }
};

constexpr std::uint16_t Data = 0x2F8, IerP = 0x2F9, IirP = 0x2FA, LcrP = 0x2FB, McrP = 0x2FC,
                        LsrP = 0x2FD, MsrP = 0x2FE;

class Scripted : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        sim_.Hw().Bus().Map(0x2F8, 8, &ports_);
        sim_.Hw().Bus().Map(0x20, 2, &ports_);
        Name(2);
    }
    void Expect(std::initializer_list<Io> script) { ports_.expected.assign(script); }
    void Verify() {
        EXPECT_TRUE(ports_.faults.empty()) << ports_.faults.front();
        EXPECT_TRUE(ports_.expected.empty()) << ports_.expected.size() << " accesses not made";
    }
    // The state OpenPort leaves for COM2, without its I/O.
    static void Opened() {
        PortState.DataPort = Data;
        PortState.IerPort = IerP;
        PortState.IirPort = IirP;
        PortState.LcrPort = LcrP;
        PortState.McrPort = McrP;
        PortState.LsrPort = LsrP;
        PortState.MsrPort = MsrP;
        PortState.PortOpen = true;
    }
    ScriptedPorts ports_;
};

TEST_F(Scripted, OpenPortInItsOrder) {
    DosSetVector(0x0B, BoardHandler);
    Expect({In(IerP, 0x05), Out(IerP, 0x00), In(IerP, 0x00), In(0x21, 0xB0), Out(0x21, 0xB8),
            Out(LcrP, 0x03), In(McrP, 0x1F), Out(McrP, 0x0B), Out(IerP, 0x01), In(0x21, 0xB9),
            Out(0x21, 0xB1)});
    OpenPort();
    Verify();
    EXPECT_TRUE(PortState.PortOpen);
    EXPECT_EQ(PortState.SavedIer, 0x05);
    EXPECT_EQ(PortState.SavedMcr, 0x1F);
    EXPECT_EQ(PortState.SavedPicMask, 0xB0);
    EXPECT_EQ(DosGetVector(0x0B), UartIsr);
}

TEST_F(Scripted, OpenPortStopsWhenNoUartAnswers) {
    DosSetVector(0x0B, BoardHandler);
    Expect({In(IerP, 0xFF), Out(IerP, 0x00), In(IerP, 0xFF)});
    OpenPort();
    Verify();
    EXPECT_FALSE(PortState.PortOpen);
    EXPECT_EQ(PortState.SavedIer, 0xFF);
    EXPECT_EQ(DosGetVector(0x0B), BoardHandler);
}

TEST_F(Scripted, ClosePortPutsBackTheSavedValues) {
    Opened();
    PortState.SavedIer = 0x0C;
    PortState.SavedMcr = 0x03;
    PortState.SavedPicMask = 0xFF;
    PortState.PicBit = 0x08;
    PortState.VectorNumber = 0x0B;
    PortState.SavedVector = BoardHandler;
    Expect({Out(McrP, 0x03), Out(IerP, 0x0C), In(0x21, 0x21), Out(0x21, 0x29)});
    ClosePort();
    Verify();
    EXPECT_FALSE(PortState.PortOpen);
    EXPECT_EQ(DosGetVector(0x0B), BoardHandler);
}

TEST_F(Scripted, HandlerServesEveryCauseByBits1To2AndEndsOnce) {
    Opened();
    PortState.TxRing[0] = 'z';
    PortState.TxHead = 2;
    PortState.TxCount = 1;
    Expect({In(IirP, 0xC4), In(Data, 'a'),                    // received data
            In(IirP, 0xCC), In(Data, 'b'),                    // FIFO time-out: received data too
            In(IirP, 0xC2), In(LsrP, 0x60), Out(Data, 'z'),   // THR empty, one byte
            In(IirP, 0xC6), In(LsrP, 0x62),                   // line status
            In(IirP, 0xC0), In(MsrP, 0xB1),                   // modem status
            In(IirP, 0xC2), In(IerP, 0x03), Out(IerP, 0x01),  // THR empty, nothing queued
            In(IirP, 0xC1), Out(0x20, 0x20)});
    UartIsr();
    Verify();
    EXPECT_EQ(PortState.RxCount, 2);
    EXPECT_EQ(PortState.RxRing[0], 'a');
    EXPECT_EQ(PortState.RxRing[1], 'b');
    EXPECT_EQ(PortState.TxCount, 0);
    EXPECT_EQ(PortState.TxTail, 2);
}

TEST_F(Scripted, HandlerWritesNothingWhileThrIsBusy) {
    Opened();
    PortState.TxHead = 2;
    PortState.TxCount = 1;
    Expect({In(IirP, 0x02), In(LsrP, 0x00), In(IirP, 0x01), Out(0x20, 0x20)});
    UartIsr();
    Verify();
    EXPECT_EQ(PortState.TxCount, 1);
}

TEST_F(Scripted, HandlerDropsAByteWhenTheReceiveRingIsFull) {
    Opened();
    PortState.RxCount = 1024;
    PortState.RxHead = 5;
    PortState.RxTail = 5;
    PortState.RxRing[4] = 'o';
    Expect({In(IirP, 0x04), In(Data, 'n'), In(IirP, 0x01), Out(0x20, 0x20)});
    UartIsr();
    Verify();
    EXPECT_EQ(PortState.RxCount, 1024);
    EXPECT_EQ(PortState.RxHead, 5);
    EXPECT_EQ(PortState.RxRing[4], 'o');
}

TEST_F(Scripted, QueueTxByteEnablesTheTransmitInterrupt) {
    Opened();
    Expect({In(IerP, 0x01), Out(IerP, 0x03)});
    QueueTxByte('q');
    Verify();
    EXPECT_EQ(PortState.TxRing[0], 'q');
    EXPECT_EQ(PortState.TxHead, 2);
    EXPECT_EQ(PortState.TxCount, 1);
}

}  // namespace
}  // namespace uarttest
