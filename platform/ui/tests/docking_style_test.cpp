// Docking sides read from the control-bar window styles the frames pass.
#include <gtest/gtest.h>

#include "platform/ui/dock_manager.h"

namespace {

using ui::DockSide;

TEST(DockSideFromStyle, AlignmentBitChoosesTheSideAndNoneFloats) {
    struct Case {
        unsigned long style;
        DockSide side;
    } cases[] = {
        {0x46001440, DockSide::Left},    // align left, border right, floating multi
        {0x46004140, DockSide::Right},   // align right, border left
        {0x46002840, DockSide::Top},     // align top, border bottom
        {0x46008240, DockSide::Bottom},  // align bottom, border top
        {0x46008248, DockSide::Bottom},  // an unnamed low bit changes nothing
        {0x52002800, DockSide::Top},     // a visible bar without floating
        {0x80CC0000, DockSide::Float},   // a popup window: no alignment
        {0x0000F000, DockSide::Left},    // any side: the first preference
        {0x0000A000, DockSide::Top},     // top or bottom
        {0, DockSide::Float},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style);
        EXPECT_EQ(ui::DockSideFromStyle(static_cast<ui::DWORD>(c.style)), c.side);
    }
}

}  // namespace
