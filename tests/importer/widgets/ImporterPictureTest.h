#pragma once

// What every picture test of the importer renders in: the shipped English
// texts, the icon store and the importer's design in the colour scheme of
// the test's parameter; everything is put back afterwards.
#include "shared/MultiLang.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/img_collection.h"

#include <gtest/gtest.h>

namespace korvane::test {

class TImporterPictureTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ImageCollection = &m_store;
        m_lang.LoadLanguages(DefaultLanguageFolder());
        m_lang.SetLanguage(QStringLiteral("English"));
        MultiLangObj = &m_lang;
        SetDesignVariant(dvImporter);
        CurrentColorScheme = GetParam();
        BuildSchemeColors();
    }
    void TearDown() override
    {
        ImageCollection = nullptr;
        MultiLangObj = nullptr;
        SetDesignVariant(dvMain);
        CurrentColorScheme = csSilver;
        BuildSchemeColors();
    }

    TImageCollection m_store;
    TMultiLangObj m_lang;
};

} // namespace korvane::test
