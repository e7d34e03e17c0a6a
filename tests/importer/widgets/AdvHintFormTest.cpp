/*
 * Checks that the information window opens unpinned, frameless and 620 by 720, and that the size
 * one instance had when destroyed is taken up by the next.
 */
#include "importer/widgets/AdvHintForm.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(AdvHintForm, OpensUnpinnedWithTheImportersSize)
{
    test::ScopedEnvironment environment;
    QWidget owner;
    {
        TAdvHintForm hint;
        EXPECT_FALSE(hint.Pinned());
        EXPECT_TRUE(hint.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(hint.size(), QSize(620, 720));
        hint.OwnerForm = &owner;
        hint.resize(500, 640);
    }
    TAdvHintForm again;
    EXPECT_EQ(again.size(), QSize(500, 640));
}
