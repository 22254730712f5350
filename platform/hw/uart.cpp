#include "platform/hw/uart.h"

#include "platform/machine.h"

using namespace uart;

namespace {
constexpr std::size_t TriggerLevels[4] = {1, 4, 8, 14};
}

Uart::Uart(std::uint16_t base, UartKind kind, Line* line) : base_(base), kind_(kind), line_(line) {
    SampleModemInputs();
    msrDeltas_ = 0;
    Update();
}

// --- The one place that decides IIR and the interrupt output.

std::uint8_t Uart::Cause() const {
    if ((ier_ & IerRlsi) && (lsrErrors_ & LsrErrors)) return IirRlsi;
    if ((ier_ & IerRdi) && RxDataAvailable()) return IirRdi;
    if ((ier_ & IerRdi) && timeoutPending_) return IirTimeout;
    if ((ier_ & IerThri) && thriPending_) return IirThri;
    if ((ier_ & IerMsi) && msrDeltas_ != 0) return IirMsi;
    return IirNoInt;
}

void Uart::Update() {
    iir_ = static_cast<std::uint8_t>(Cause() | (fifoEnabled_ ? IirFifoEnabled : 0));
    // In loop-back the OUT2 pin is held inactive, so on a PC no interrupt leaves the card.
    const bool irq = !(iir_ & IirNoInt) && (mcr_ & McrOut2) && !(mcr_ & McrLoop);
    if (irq != irq_) {
        irq_ = irq;
        if (listener_) listener_();
    }
}

bool Uart::RxDataAvailable() const {
    return fifoEnabled_ ? rx_.size() >= trigger_ : !rx_.empty();
}

std::uint8_t Uart::PeekLsr() const {
    std::uint8_t lsr = lsrErrors_;
    if (!rx_.empty()) lsr |= LsrDr;
    if (tx_.empty()) lsr |= LsrThre;
    if (tx_.empty() && !tsrFull_) lsr |= LsrTemt;
    if (fifoError_) lsr |= LsrFifoError;
    return lsr;
}

// --- Time passing

void Uart::Tick() {
    receivedThisTick_ = false;
    if (tsrFull_) {
        tsrFull_ = false;
        if (mcr_ & McrLoop)
            Receive(tsr_);  // loop-back: the byte comes straight back, nothing goes out
        else if (line_ != nullptr)
            line_->WriteByte(tsr_);
    }
    if (!tx_.empty()) {
        tsr_ = tx_.front();
        tx_.pop_front();
        tsrFull_ = true;
        if (tx_.empty()) thriPending_ = true;
    }
    // In loop-back the receiver is cut off from the wire; bytes wait on the line.
    if (!(mcr_ & McrLoop) && line_ != nullptr && rx_.size() < Capacity() && line_->ByteWaiting())
        Receive(line_->ReadByte());
    // A quiet character time with bytes in the FIFO: the FIFO time-out, whatever the trigger
    // level (at or above it, IIR reports received data first). Kept on purpose: one quiet
    // character time, not a 16550's four. A Tick comes with each platform call, not at the
    // wire's rate, so four would be no nearer the chip; a driver that leaves bytes below the
    // trigger level gets them three ticks sooner, and a caller sees no difference.
    if (fifoEnabled_ && !receivedThisTick_ && !rx_.empty()) timeoutPending_ = true;
    SampleModemInputs();
    Update();
}

void Uart::Receive(std::uint8_t ch, std::uint8_t errors) {
    receivedThisTick_ = true;
    if (rx_.size() >= Capacity()) {
        lsrErrors_ |= LsrOe;
        // Without FIFOs the new byte overwrites RBR; a full FIFO keeps what it holds.
        if (!fifoEnabled_) rx_.back() = ch;
    } else {
        rx_.push_back(ch);
    }
    errors &= LsrPe | LsrFe | LsrBi;
    lsrErrors_ |= errors;
    if (fifoEnabled_ && errors != 0) fifoError_ = true;
    Update();
}

// --- Modem control and status

void Uart::SampleModemInputs() {
    std::uint8_t now = 0;
    if (mcr_ & McrLoop) {
        if (mcr_ & McrDtr) now |= MsrDsr;
        if (mcr_ & McrRts) now |= MsrCts;
        if (mcr_ & McrOut1) now |= MsrRi;
        if (mcr_ & McrOut2) now |= MsrDcd;
    } else if (line_ != nullptr) {
        // A modem on the line is powered and ready; only its carrier comes and goes.
        now = MsrDsr | MsrCts;
        if (line_->Carrier()) now |= MsrDcd;
    }
    const std::uint8_t changed = now ^ modemInputs_;
    if (changed & MsrCts) msrDeltas_ |= MsrDcts;
    if (changed & MsrDsr) msrDeltas_ |= MsrDdsr;
    if (changed & MsrDcd) msrDeltas_ |= MsrDdcd;
    if ((modemInputs_ & MsrRi) && !(now & MsrRi)) msrDeltas_ |= MsrTeri;  // trailing edge only
    modemInputs_ = now;
}

void Uart::DriveModemOutputs() {
    if (line_ == nullptr) return;
    // Loop-back holds the outputs inactive.
    const bool loop = (mcr_ & McrLoop) != 0;
    line_->SetModemControl(!loop && (mcr_ & McrDtr), !loop && (mcr_ & McrRts));
}

// --- Register access

std::uint8_t Uart::In(std::uint16_t port) {
    const bool dlab = (lcr_ & LcrDlab) != 0;
    switch (port - base_) {
        case RbrThr:
            return dlab ? dll_ : ReadRbr();
        case Ier:
            return dlab ? dlm_ : ier_;
        case IirFcr:
            return ReadIir();
        case Lcr:
            return lcr_;
        case Mcr:
            return mcr_;
        case Lsr:
            return ReadLsr();
        case Msr:
            return ReadMsr();
        case Scr:
            return kind_ == UartKind::Ins8250 ? 0xFF : scr_;
        default:
            return 0xFF;
    }
}

void Uart::Out(std::uint16_t port, std::uint8_t value) {
    const bool dlab = (lcr_ & LcrDlab) != 0;
    switch (port - base_) {
        case RbrThr:
            if (dlab)
                dll_ = value;
            else
                WriteThr(value);
            break;
        case Ier:
            if (dlab)
                dlm_ = value;
            else
                WriteIer(value);
            break;
        case IirFcr:
            if (kind_ == UartKind::Ns16550A) WriteFcr(value);
            break;
        case Lcr:
            lcr_ = value;
            break;
        case Mcr:
            WriteMcr(value);
            break;
        case Scr:
            scr_ = value;
            break;
        default:
            break;  // LSR and MSR are read-only (their factory-test writes are not modelled)
    }
}

std::uint8_t Uart::ReadRbr() {
    if (rx_.empty()) return lastRx_;
    lastRx_ = rx_.front();
    rx_.pop_front();
    timeoutPending_ = false;
    Update();
    return lastRx_;
}

void Uart::WriteThr(std::uint8_t value) {
    thriPending_ = false;
    if (tx_.size() < Capacity())
        tx_.push_back(value);
    else if (!fifoEnabled_)
        tx_.back() = value;  // THR overwritten; a full FIFO drops the byte instead
    Update();
}

std::uint8_t Uart::ReadIir() {
    const std::uint8_t iir = iir_;
    // Reading IIR acknowledges THR-empty, but only when that is the cause it reports.
    if ((iir & IirCauseMask) == IirThri) {
        thriPending_ = false;
        Update();
    }
    return iir;
}

void Uart::WriteIer(std::uint8_t value) {
    const std::uint8_t old = ier_;
    ier_ = value & IerMask;
    // Enabling THR-empty with the holding register empty raises it at once.
    if (!(old & IerThri) && (ier_ & IerThri) && tx_.empty()) thriPending_ = true;
    Update();
}

void Uart::WriteFcr(std::uint8_t value) {
    const bool enable = (value & FcrEnable) != 0;
    const bool hadTx = !tx_.empty();
    if (enable != fifoEnabled_) {
        // Switching the FIFOs on or off empties them.
        rx_.clear();
        tx_.clear();
        timeoutPending_ = false;
        fifoError_ = false;
        fifoEnabled_ = enable;
    }
    if (enable) {
        if (value & FcrClearRx) {
            rx_.clear();
            timeoutPending_ = false;
            fifoError_ = false;
        }
        if (value & FcrClearTx) tx_.clear();
        trigger_ = TriggerLevels[(value & FcrTriggerMask) >> 6];
    }
    if (hadTx && tx_.empty()) thriPending_ = true;
    Update();
}

void Uart::WriteMcr(std::uint8_t value) {
    mcr_ = value & McrMask;
    DriveModemOutputs();
    SampleModemInputs();
    Update();
}

std::uint8_t Uart::ReadLsr() {
    const std::uint8_t lsr = PeekLsr();
    lsrErrors_ = 0;
    fifoError_ = false;
    Update();
    return lsr;
}

std::uint8_t Uart::ReadMsr() {
    SampleModemInputs();
    const std::uint8_t msr = modemInputs_ | msrDeltas_;
    msrDeltas_ = 0;
    Update();
    return msr;
}
