// An 8250-family UART (8250, 16450, 16550A) as the PC's serial adapter wires it: the
// interrupt output reaches the IRQ line only through OUT2. The model knows nothing of the
// host; its wire is a Line, or nothing when no cable is plugged in.
//
// Timing: one Tick() is one character time. In it the shift register's byte leaves, the
// holding register (or the transmit FIFO's oldest byte) moves into the shift register, and
// one byte the line holds enters the receiver if there is room for it. The line waits for
// room rather than overrunning the receiver; overruns, parity and framing errors and
// breaks come only through Receive().
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "platform/hw/io_device.h"
#include "platform/hw/uart_regs.h"

class Line;

enum class UartKind : std::uint8_t {
    Ins8250,   // no scratch register, no FIFOs
    Ns16450,   // scratch register, no FIFOs
    Ns16550A,  // 16-byte FIFOs that work (IIR bits 6-7 read 11 while enabled)
};

class Uart : public IoDevice {
  public:
    Uart(std::uint16_t base, UartKind kind, Line* line);

    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;

    void Tick();
    // A character arrives from the wire with the given LSR error bits (PE, FE, BI).
    void Receive(std::uint8_t ch, std::uint8_t errors = 0);

    // The UART's interrupt as it reaches the IRQ line (INTRPT gated by OUT2).
    bool IrqLevel() const { return irq_; }
    // Called whenever IrqLevel() changes.
    void OnIrqChange(std::function<void()> listener) { listener_ = std::move(listener); }

    // Register state without the side effects of reading it.
    std::uint8_t PeekIir() const { return iir_; }
    std::uint8_t PeekLsr() const;
    std::uint8_t PeekIer() const { return ier_; }
    std::uint8_t PeekMcr() const { return mcr_; }
    std::uint8_t PeekLcr() const { return lcr_; }
    std::uint16_t Divisor() const { return static_cast<std::uint16_t>(dlm_ << 8 | dll_); }
    bool FifosEnabled() const { return fifoEnabled_; }
    bool TransmitterIdle() const { return tx_.empty() && !tsrFull_; }
    std::size_t ReceiverHeld() const { return rx_.size(); }

    UartKind Kind() const { return kind_; }
    std::uint16_t Base() const { return base_; }
    Line* Wire() const { return line_; }

  private:
    // Works out IIR and the interrupt output from the state; every change goes through it.
    void Update();
    std::uint8_t Cause() const;
    bool RxDataAvailable() const;
    std::size_t Capacity() const { return fifoEnabled_ ? uart::FifoSize : 1; }
    void SampleModemInputs();
    void DriveModemOutputs();

    std::uint8_t ReadRbr();
    void WriteThr(std::uint8_t value);
    std::uint8_t ReadIir();
    void WriteIer(std::uint8_t value);
    void WriteFcr(std::uint8_t value);
    void WriteMcr(std::uint8_t value);
    std::uint8_t ReadLsr();
    std::uint8_t ReadMsr();

    const std::uint16_t base_;
    const UartKind kind_;
    Line* const line_;
    std::function<void()> listener_;

    std::deque<std::uint8_t> rx_;  // RBR, or the receive FIFO
    std::deque<std::uint8_t> tx_;  // THR, or the transmit FIFO
    std::uint8_t lastRx_ = 0;      // RBR read while empty gives the last byte again
    std::uint8_t tsr_ = 0;
    bool tsrFull_ = false;
    bool receivedThisTick_ = false;

    std::uint8_t ier_ = 0;
    std::uint8_t lcr_ = 0;
    std::uint8_t mcr_ = 0;
    std::uint8_t lsrErrors_ = 0;
    bool fifoError_ = false;
    std::uint8_t modemInputs_ = 0;  // CTS, DSR, RI, DCD in their MSR positions
    std::uint8_t msrDeltas_ = 0;
    std::uint8_t scr_ = 0;
    std::uint8_t dll_ = 0x0C;  // 9600 bit/s, as the board software left it
    std::uint8_t dlm_ = 0;

    bool fifoEnabled_ = false;
    std::size_t trigger_ = 1;
    bool thriPending_ = false;
    bool timeoutPending_ = false;

    std::uint8_t iir_ = uart::IirNoInt;
    bool irq_ = false;
};
