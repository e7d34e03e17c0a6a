#include "shared/ProgramContext.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace korvane;

namespace {

// What the program-wide globals pointed at when a part ended.
struct TEnding
{
    const char *Part;
    bool Lock;
    bool Language;
    bool Forms;
    bool OwnGlobal; // the part's own object could still be found through its global
};

std::vector<TEnding> g_endings;

struct TRecordingObject
{
    explicit TRecordingObject(const char *part, TRecordingObject *const &global) : Part(part), Global(global) {}
    ~TRecordingObject()
    {
        g_endings.push_back({Part, SyncObj != nullptr, MultiLangObj != nullptr, FormList != nullptr, Global == this});
    }
    TRecordingObject(const TRecordingObject &) = delete;
    TRecordingObject &operator=(const TRecordingObject &) = delete;

    const char *Part;
    TRecordingObject *const &Global;
};

TRecordingObject *g_catalogue = nullptr;
TRecordingObject *g_design = nullptr;

std::unique_ptr<TProgramPart> Recording(const char *part, TRecordingObject *&global)
{
    return PublishPart(global, std::make_unique<TRecordingObject>(part, global));
}

} // namespace

TEST(ProgramContext, ItsObjectsAreTheProgramsWhileItLives)
{
    ASSERT_EQ(SyncObj, nullptr);
    {
        TProgramContext context(Recording("catalogue", g_catalogue), Recording("design", g_design));
        EXPECT_EQ(SyncObj, &context.Lock());
        EXPECT_EQ(MultiLangObj, &context.Language());
        EXPECT_EQ(FormList, &context.Forms());
        ASSERT_NE(g_catalogue, nullptr);
        EXPECT_STREQ(g_catalogue->Part, "catalogue");
        ASSERT_NE(g_design, nullptr);
        EXPECT_STREQ(g_design->Part, "design");
    }
    EXPECT_EQ(SyncObj, nullptr);
    EXPECT_EQ(MultiLangObj, nullptr);
    EXPECT_EQ(FormList, nullptr);
    EXPECT_EQ(g_catalogue, nullptr);
    EXPECT_EQ(g_design, nullptr);
}

// The windows' part goes first, while everything it may use is there; the
// catalogue module goes last, after the lock that guarded its statements.
// Neither can be found through its global while it ends.
TEST(ProgramContext, PartsEndInTheWrittenOrder)
{
    {
        TProgramContext context(Recording("catalogue", g_catalogue), Recording("design", g_design));
        g_endings.clear();
    }
    ASSERT_EQ(g_endings.size(), 2U);
    EXPECT_STREQ(g_endings[0].Part, "design");
    EXPECT_TRUE(g_endings[0].Lock && g_endings[0].Language && g_endings[0].Forms);
    EXPECT_FALSE(g_endings[0].OwnGlobal);
    EXPECT_STREQ(g_endings[1].Part, "catalogue");
    EXPECT_FALSE(g_endings[1].Lock || g_endings[1].Language || g_endings[1].Forms);
    EXPECT_FALSE(g_endings[1].OwnGlobal);
}

TEST(ProgramContext, PartsMayBeAbsent)
{
    const TProgramContext context;
    EXPECT_NE(SyncObj, nullptr);
    EXPECT_EQ(g_catalogue, nullptr);
}

KV_TEST_CHILD(SecondProgramContext)
{
    const TProgramContext first;
    const TProgramContext second;
    return 0;
}

// A second context would take the first one's globals from under everything
// that uses them; the program stops instead of running on with the wrong ones.
TEST(ProgramContext, ASecondOneAtATimeStopsTheProgram)
{
    EXPECT_EQ(test::RunChild(QStringLiteral("SecondProgramContext")), -1);
    const TProgramContext again; // the first context's end let another one start
    EXPECT_NE(SyncObj, nullptr);
}
