#pragma once

#include "browser/widgets/FrameSafes.h"
#include "database/DM.h"
#include "database/SafeEditor.h"
#include "platform/SpecialFolders.h"
#include "shared/MultiLang.h"
#include "shared/zqSync.h"
#include "support/ModalDialog.h"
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
// program-wide lock and the shipped English texts, as the main program has them.
class TSafesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_lang.LoadLanguages(DefaultLanguageFolder());
        m_lang.SetLanguage(QStringLiteral("English"));
        MultiLangObj = &m_lang;
        SyncObj = &m_sync;
        m_dm = std::make_unique<TDM>(MakeTempFolder(QStringLiteral("common")), SpecialFolders::ProgramFolder());
        ASSERT_TRUE(m_dm->IsOpen()) << m_dm->ErrorMessage().toStdString();
        DM = m_dm.get();
    }
    void TearDown() override
    {
        DM = nullptr;
        m_dm.reset();
        SyncObj = nullptr;
        MultiLangObj = nullptr;
    }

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

    TMultiLangObj m_lang;
    TSyncObj m_sync;
    std::unique_ptr<TDM> m_dm;
};

} // namespace korvane::test
