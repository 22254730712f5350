// The 8259 model: mask, edge-triggered requests, fully nested priority, end of interrupt.
#include "platform/hw/pic.h"

#include <gtest/gtest.h>

namespace {

class PicModel : public testing::Test {
  protected:
    void SetUp() override { pic_.Out(pic::MaskPort, 0x00); }
    int Serve() {
        const int irq = pic_.Pending();
        if (irq >= 0) pic_.Acknowledge(irq);
        return irq;
    }
    Pic8259 pic_;
};

TEST(PicReset, BiosMaskLeavesTheSerialLinesMasked) {
    Pic8259 pic;
    EXPECT_EQ(pic.In(pic::MaskPort), 0xB8);
    pic.SetRequestLine(4, true);
    EXPECT_EQ(pic.Pending(), -1);
}

TEST_F(PicModel, RequestLatchedWhileMaskedIsServedOnUnmask) {
    pic_.Out(pic::MaskPort, 0x10);
    pic_.SetRequestLine(4, true);
    EXPECT_EQ(pic_.Pending(), -1);
    EXPECT_EQ(pic_.Requests(), 0x10);
    pic_.Out(pic::MaskPort, 0x00);
    EXPECT_EQ(pic_.Pending(), 4);
    EXPECT_EQ(pic_.Acknowledge(4), 0x0C);
    EXPECT_EQ(pic_.InService(), 0x10);
    EXPECT_EQ(pic_.Requests(), 0x00);
}

TEST_F(PicModel, ALineThatStaysHighRaisesNothingNew) {
    pic_.SetRequestLine(3, true);
    EXPECT_EQ(Serve(), 3);
    pic_.Out(pic::CommandPort, pic::NonSpecificEoi);
    EXPECT_EQ(pic_.InService(), 0);
    pic_.SetRequestLine(3, true);  // still high: no edge
    EXPECT_EQ(pic_.Pending(), -1);
    pic_.SetRequestLine(3, false);
    pic_.SetRequestLine(3, true);
    EXPECT_EQ(Serve(), 3);
}

TEST_F(PicModel, RequestWithdrawnBeforeServiceIsForgotten) {
    pic_.SetRequestLine(4, true);
    pic_.SetRequestLine(4, false);
    EXPECT_EQ(pic_.Pending(), -1);
}

TEST_F(PicModel, WithoutEndOfInterruptTheLevelStaysBlocked) {
    pic_.SetRequestLine(4, true);
    EXPECT_EQ(Serve(), 4);
    pic_.SetRequestLine(4, false);
    pic_.SetRequestLine(4, true);
    EXPECT_EQ(pic_.Pending(), -1);  // IRQ 4 in service: a new request waits
    pic_.SetRequestLine(3, true);
    EXPECT_EQ(Serve(), 3);  // a higher priority still gets through
}

TEST_F(PicModel, NonSpecificEoiEndsTheHighestInService) {
    pic_.SetRequestLine(4, true);
    pic_.SetRequestLine(3, true);
    EXPECT_EQ(Serve(), 3);
    EXPECT_EQ(pic_.Pending(), -1);  // 4 waits behind 3
    pic_.SetRequestLine(1, true);
    EXPECT_EQ(Serve(), 1);
    EXPECT_EQ(pic_.InService(), 0x0A);
    pic_.Out(pic::CommandPort, pic::NonSpecificEoi);
    EXPECT_EQ(pic_.InService(), 0x08);
    pic_.Out(pic::CommandPort, pic::NonSpecificEoi);
    EXPECT_EQ(pic_.InService(), 0x00);
    EXPECT_EQ(Serve(), 4);
    pic_.Out(pic::CommandPort, pic::SpecificEoi | 4);
    EXPECT_EQ(pic_.InService(), 0x00);
}

TEST_F(PicModel, CommandPortReadsIrrOrIsrAsOcw3Selects) {
    pic_.SetRequestLine(3, true);
    pic_.SetRequestLine(4, true);
    Serve();
    EXPECT_EQ(pic_.In(pic::CommandPort), 0x10);
    pic_.Out(pic::CommandPort, pic::ReadIsr);
    EXPECT_EQ(pic_.In(pic::CommandPort), 0x08);
    pic_.Out(pic::CommandPort, pic::ReadIrr);
    EXPECT_EQ(pic_.In(pic::CommandPort), 0x10);
    pic_.Out(pic::MaskPort, 0x5A);
    EXPECT_EQ(pic_.In(pic::MaskPort), 0x5A);
}

}  // namespace
