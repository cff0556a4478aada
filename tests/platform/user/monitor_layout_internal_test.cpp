// The monitors of a display as the layer's screens: the primary monitor's
// corner becomes (0, 0) and the others lie around it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/user/system_values.h"

namespace {

TEST(MonitorLayout, ThePrimaryMonitorsCornerIsTheOriginOfAllScreens)
{
    const struct {
        const char* name;
        std::vector<RECT> monitors; // in the display's coordinates
        size_t primary;
        POINT origin;
        int width, height;
        RECT extent;
        int count;
    } cases[] = {
        {"one monitor", {{0, 0, 1920, 1080}}, 0, {0, 0}, 1920, 1080, {0, 0, 1920, 1080}, 1},
        // The display starts at its left monitor; the primary is the right one.
        {"a monitor left of the primary", {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}}, 1, {1920, 0}, 1920, 1080,
         {-1920, 0, 1920, 1080}, 2},
        {"a smaller monitor above", {{0, 0, 1280, 1024}, {0, 1024, 2560, 2464}}, 1, {0, 1024}, 2560, 1440,
         {0, -1024, 2560, 1440}, 2},
        {"no primary named: the first", {{0, 0, 800, 600}, {800, 0, 1600, 600}}, 5, {0, 0}, 800, 600,
         {0, 0, 1600, 600}, 2},
        {"an empty monitor does not count", {{0, 0, 0, 0}, {100, 0, 900, 600}}, 0, {100, 0}, 800, 600,
         {0, 0, 800, 600}, 1},
    };
    for (const auto& c : cases) {
        const qvplatform::MonitorLayout l = qvplatform::LayoutOfMonitors(c.monitors, c.primary);
        EXPECT_EQ(l.origin.x, c.origin.x) << c.name;
        EXPECT_EQ(l.origin.y, c.origin.y) << c.name;
        EXPECT_EQ(l.width, c.width) << c.name;
        EXPECT_EQ(l.height, c.height) << c.name;
        EXPECT_EQ(l.extent.left, c.extent.left) << c.name;
        EXPECT_EQ(l.extent.top, c.extent.top) << c.name;
        EXPECT_EQ(l.extent.right, c.extent.right) << c.name;
        EXPECT_EQ(l.extent.bottom, c.extent.bottom) << c.name;
        EXPECT_EQ(l.monitors, c.count) << c.name;
    }
    EXPECT_EQ(qvplatform::LayoutOfMonitors({}, 0).width, 0) << "no monitor";
    EXPECT_EQ(qvplatform::LayoutOfMonitors({{5, 5, 5, 5}}, 0).width, 0);
}

} // namespace
