// 8250-family register offsets and bits, by their data-sheet names.
#pragma once

#include <cstdint>

namespace uart {

// Offsets from the base address.
constexpr std::uint16_t RbrThr = 0;  // DLAB 0: receiver buffer / transmitter holding
constexpr std::uint16_t Ier = 1;     // DLAB 0: interrupt enable
constexpr std::uint16_t Dll = 0;     // DLAB 1: divisor latch, low byte
constexpr std::uint16_t Dlm = 1;     // DLAB 1: divisor latch, high byte
constexpr std::uint16_t IirFcr = 2;  // read: interrupt identification; write (16550): FIFO control
constexpr std::uint16_t Lcr = 3;
constexpr std::uint16_t Mcr = 4;
constexpr std::uint16_t Lsr = 5;
constexpr std::uint16_t Msr = 6;
constexpr std::uint16_t Scr = 7;
constexpr std::uint16_t RegisterCount = 8;

// IER
constexpr std::uint8_t IerRdi = 0x01;   // received data available
constexpr std::uint8_t IerThri = 0x02;  // transmitter holding register empty
constexpr std::uint8_t IerRlsi = 0x04;  // receiver line status
constexpr std::uint8_t IerMsi = 0x08;   // modem status
constexpr std::uint8_t IerMask = 0x0F;

// IIR
constexpr std::uint8_t IirNoInt = 0x01;
constexpr std::uint8_t IirMsi = 0x00;
constexpr std::uint8_t IirThri = 0x02;
constexpr std::uint8_t IirRdi = 0x04;
constexpr std::uint8_t IirRlsi = 0x06;
constexpr std::uint8_t IirTimeout = 0x0C;
constexpr std::uint8_t IirCauseMask = 0x0F;
constexpr std::uint8_t IirFifoEnabled = 0xC0;

// FCR
constexpr std::uint8_t FcrEnable = 0x01;
constexpr std::uint8_t FcrClearRx = 0x02;
constexpr std::uint8_t FcrClearTx = 0x04;
constexpr std::uint8_t FcrTriggerMask = 0xC0;

// LCR
constexpr std::uint8_t LcrDlab = 0x80;

// MCR
constexpr std::uint8_t McrDtr = 0x01;
constexpr std::uint8_t McrRts = 0x02;
constexpr std::uint8_t McrOut1 = 0x04;
constexpr std::uint8_t McrOut2 = 0x08;
constexpr std::uint8_t McrLoop = 0x10;
constexpr std::uint8_t McrMask = 0x1F;

// LSR
constexpr std::uint8_t LsrDr = 0x01;
constexpr std::uint8_t LsrOe = 0x02;
constexpr std::uint8_t LsrPe = 0x04;
constexpr std::uint8_t LsrFe = 0x08;
constexpr std::uint8_t LsrBi = 0x10;
constexpr std::uint8_t LsrThre = 0x20;
constexpr std::uint8_t LsrTemt = 0x40;
constexpr std::uint8_t LsrFifoError = 0x80;
constexpr std::uint8_t LsrErrors = LsrOe | LsrPe | LsrFe | LsrBi;

// MSR
constexpr std::uint8_t MsrDcts = 0x01;
constexpr std::uint8_t MsrDdsr = 0x02;
constexpr std::uint8_t MsrTeri = 0x04;
constexpr std::uint8_t MsrDdcd = 0x08;
constexpr std::uint8_t MsrCts = 0x10;
constexpr std::uint8_t MsrDsr = 0x20;
constexpr std::uint8_t MsrRi = 0x40;
constexpr std::uint8_t MsrDcd = 0x80;
constexpr std::uint8_t MsrDeltas = MsrDcts | MsrDdsr | MsrTeri | MsrDdcd;

constexpr std::size_t FifoSize = 16;

}  // namespace uart
