#pragma once

// Windows under test show what users read: the shipped English texts and,
// for pictures, the icon store and a colour scheme. Each is the program
// context of the test: made for the lifetime of the object, ended after it.
#include "shared/MultiLang.h"
#include "shared/ProgramContext.h"
#include "shared/widgets/ProgramDesign.h"
#include "shared/widgets/img_collection.h"

#include <memory>

namespace korvane::test {

// The language with the shipped English texts selected.
inline TMultiLangObj &ShippedEnglish(TMultiLangObj &language)
{
    language.LoadLanguages(DefaultLanguageFolder());
    language.SetLanguage(QStringLiteral("English"));
    return language;
}

class TShippedTexts
{
public:
    explicit TShippedTexts(std::unique_ptr<TProgramPart> catalogue = {}, std::unique_ptr<TProgramPart> design = {})
        : m_context(std::move(catalogue), std::move(design))
    {
        ShippedEnglish(m_context.Language());
    }
    TShippedTexts(const TShippedTexts &) = delete;
    TShippedTexts &operator=(const TShippedTexts &) = delete;

    TMultiLangObj &Language() { return m_context.Language(); }
    TProgramContext &Context() { return m_context; }

private:
    TProgramContext m_context;
};

class TPictureScheme
{
public:
    TPictureScheme(int scheme, TDesignVariant variant = dvMain)
        : m_variant(variant), m_texts(nullptr, std::make_unique<TProgramDesign>(scheme))
    {
        BuildSchemeColors();
    }
    ~TPictureScheme()
    {
        SetDesignVariant(dvMain);
        BuildSchemeColors();
    }
    TPictureScheme(const TPictureScheme &) = delete;
    TPictureScheme &operator=(const TPictureScheme &) = delete;

    TProgramContext &Context() { return m_texts.Context(); }

private:
    // Set before the scheme's colours are built, put back after they are.
    struct TVariant
    {
        explicit TVariant(TDesignVariant variant) { SetDesignVariant(variant); }
    };

    TVariant m_variant;
    TShippedTexts m_texts;
};

} // namespace korvane::test
