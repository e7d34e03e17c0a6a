#pragma once

// Windows under test show what users read: the shipped English texts and,
// for pictures, the icon store and a colour scheme. Each is set for the
// lifetime of the object and put back afterwards.
#include "shared/MultiLang.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/img_collection.h"

namespace korvane::test {

class TShippedTexts
{
public:
    TShippedTexts()
    {
        m_lang.LoadLanguages(DefaultLanguageFolder());
        m_lang.SetLanguage(QStringLiteral("English"));
        MultiLangObj = &m_lang;
    }
    ~TShippedTexts() { MultiLangObj = nullptr; }
    TShippedTexts(const TShippedTexts &) = delete;
    TShippedTexts &operator=(const TShippedTexts &) = delete;

    TMultiLangObj &Language() { return m_lang; }

private:
    TMultiLangObj m_lang;
};

class TPictureScheme
{
public:
    TPictureScheme(int scheme, TDesignVariant variant = dvMain)
    {
        ImageCollection = &m_store;
        SetDesignVariant(variant);
        CurrentColorScheme = scheme;
        BuildSchemeColors();
    }
    ~TPictureScheme()
    {
        ImageCollection = nullptr;
        SetDesignVariant(dvMain);
        CurrentColorScheme = csSilver;
        BuildSchemeColors();
    }
    TPictureScheme(const TPictureScheme &) = delete;
    TPictureScheme &operator=(const TPictureScheme &) = delete;

private:
    TShippedTexts m_texts;
    TImageCollection m_store;
};

} // namespace korvane::test
