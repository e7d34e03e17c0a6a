#include "shared/ShootingDate.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

struct ShootingDateCase
{
    TDateTime original, digitized, dateTime, expected;
};

TEST(ShootingDate, CaptureDateFirstThenDigitizedThenFileDate)
{
    const ShootingDateCase cases[] = {
        {45000.5, 45001.5, 45002.5, 45000.5}, // all three: the capture date
        {0, 45001.5, 45002.5, 45001.5},       // no capture date
        {0, 0, 45002.5, 45002.5},             // only the file date
        {-1, 0, 45002.5, 45002.5},            // a damaged date reads below zero
        {0, 0, 0, 0},                         // none
    };
    for (const auto &c : cases)
        EXPECT_EQ(PickShootingDate(c.original, c.digitized, c.dateTime), c.expected)
            << c.original << " " << c.digitized << " " << c.dateTime;
}

} // namespace
} // namespace korvane
