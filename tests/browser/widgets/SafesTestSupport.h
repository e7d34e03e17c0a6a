#pragma once

#include "browser/widgets/FrameSafes.h"
#include "database/DM.h"
#include "database/SafeEditor.h"
#include "platform/SpecialFolders.h"
#include "shared/MultiLang.h"
#include "shared/zqSync.h"
#include "support/ModalDialog.h"
#include "support/ShippedTexts.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korvane::test {

// What the safes list asked of the main window.
struct TRecordingHost : TSafesHost
{
    void RefillPanels() override { ++Refills; }
    void RefreshSafesLists() override { ++ListReloads; }
    void ShowSafeInPanel(int safeId) override { Shown = safeId; }
    int Refills = 0;
    int ListReloads = 0;
    int Shown = -1;
};

// A data module on a fresh catalogue in its own common folder, the
// program-wide lock and the shipped English texts: the program context the
// main program has.
class TSafesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto dm = std::make_unique<TDM>(MakeTempFolder(QStringLiteral("common")), SpecialFolders::ProgramFolder());
        ASSERT_TRUE(dm->IsOpen()) << dm->ErrorMessage().toStdString();
        m_dm = dm.get();
        m_texts = std::make_unique<TShippedTexts>(PublishPart(DM, std::move(dm)), Design());
    }
    void TearDown() override
    {
        m_texts.reset();
        m_dm = nullptr;
    }
    // The pictures and the colour scheme, for fixtures that take pictures.
    virtual std::unique_ptr<TProgramPart> Design() { return nullptr; }

    TMultiLangObj &Lang() { return m_texts->Language(); }
    TSyncObj &Lock() { return m_texts->Context().Lock(); }

    // A safe as the new-safe dialog makes it; it is open afterwards.
    int AddSafe(const QString &name, const QString &password, bool visible = true, int method = 2)
    {
        TNewSafeInput input;
        input.Name = name;
        input.Password = password;
        input.PasswordRepeat = password;
        input.Method = method;
        input.Visible = visible;
        const int id = TSafeEditor().CreateSafe(input);
        EXPECT_GT(id, 0);
        return id;
    }
    TOpenSafeList &Open() { return *m_dm->OpenSafes(); }

    std::unique_ptr<TShippedTexts> m_texts;
    TDM *m_dm = nullptr; // the context's
};

} // namespace korvane::test
