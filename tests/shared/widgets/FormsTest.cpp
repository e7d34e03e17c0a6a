/*
 * Covers what forms and frames share through the program context: the form list, texts in the
 * current language and the colour scheme, and also the modal edit box. Forms and frames enter the
 * list when built and leave it when destroyed, and changes of language or scheme reach them from
 * there. A context must therefore exist before the first form and outlive the last. The edit box
 * blocks its caller, so its tests queue their answer beforehand.
 */
#include "shared/MultiLang.h"
#include "shared/ProgramContext.h"
#include "shared/widgets/EditBoxes.h"
#include "shared/widgets/ParentForm.h"
#include "shared/widgets/ParentFrame.h"
#include "shared/widgets/ProgramDesign.h"
#include "shared/widgets/img_collection.h"
#include "shared/zqSync.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;

namespace {

// Counts the calls to Localize, so a test can tell one run on show from several. The label is a
// child of the form and is freed with it.
class TfmSample : public TfmParent
{
public:
    explicit TfmSample(QWidget *parent = nullptr) : TfmParent(parent), lbTitle(new QLabel(this)) {}
    void Localize() override
    {
        ++localized;
        lbTitle->setText(GetDesignText(QStringLiteral("cap_sample")));
    }
    QLabel *lbTitle;
    int localized = 0;
};

// Keeps the text in a plain field, so it can be checked without showing the frame.
class TFrSample : public TFrParent
{
public:
    using TFrParent::TFrParent;
    void Localize() override { caption = GetDesignText(QStringLiteral("cap_sample")); }
    QString caption;
};

// Two language files and a language object for the test's lifetime.
class LanguageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = test::MakeTempFolder(QStringLiteral("lng"));
        Write(folder + "/English.lng", "languageid=English\ncap_sample=Sample\n");
        Write(folder + "/German.lng", "languageid=German\ncap_sample=Beispiel\n");
        // The files have to be on disk before LoadLanguages reads the folder. A language is then
        // chosen by its languageid.
        m_context = std::make_unique<TProgramContext>();
        m_lang = &m_context->Language();
        m_lang->LoadLanguages(folder);
        m_lang->SetLanguage(QStringLiteral("English"));
    }
    // Runs after the test body, whose forms are gone by then, so they leave the form list while
    // the context still holds it.
    void TearDown() override { m_context.reset(); }
    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A failed check leaves only this helper, not SetUp, which would carry on without the
        // file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    std::unique_ptr<TProgramContext> m_context;
    TMultiLangObj *m_lang = nullptr;
};

} // namespace

TEST(ParentForm, FormsAndFramesStayInTheFormListWhileTheyLive)
{
    TProgramContext context;
    ASSERT_EQ(FormList, &context.Forms());
    const int before = FormList->Count();
    auto *form = new TfmSample;
    // Created after the form, so it stands behind it in the list; the order is checked below.
    auto *frame = new TFrSample(form); // freed with its owner
    auto *other = new TfmSample;
    EXPECT_EQ(FormList->Count(), before + 3);
    EXPECT_GE(FormList->IndexOf(form), 0);
    EXPECT_LT(FormList->IndexOf(form), FormList->IndexOf(frame));
    delete form;
    EXPECT_EQ(FormList->IndexOf(form), -1);
    EXPECT_EQ(FormList->IndexOf(frame), -1) << "a frame leaves with the form that owns it";
    EXPECT_GE(FormList->IndexOf(other), 0);
    delete other;
    EXPECT_EQ(FormList->Count(), before);
}

TEST_F(LanguageFixture, LocalizeRunsOnShowAndAfterALanguageChange)
{
    TfmSample form;
    TFrSample frame;
    form.show();
    EXPECT_EQ(form.localized, 1);
    EXPECT_EQ(form.lbTitle->text(), "Sample");
    m_lang->SetLanguage(QStringLiteral("German"));
    LocalizeForms();
    EXPECT_EQ(form.lbTitle->text(), "Beispiel");
    // The frame was never shown, so this text comes from the LocalizeForms call and not from a
    // show.
    EXPECT_EQ(frame.caption, "Beispiel");
}

TEST(ParentForm, SchemeChangeRestylesEveryForm)
{
    TProgramContext context(nullptr, std::make_unique<TProgramDesign>());
    TfmSample form;
    // The form is never shown, so the new colours come from the scheme change itself.
    SetColorScheme(csBlue);
    const QColor blue = form.palette().color(QPalette::Window);
    EXPECT_EQ(blue, ComputeSchemeColors(csBlue).Form);
    SetColorScheme(csOlive);
    EXPECT_EQ(form.palette().color(QPalette::Window), ComputeSchemeColors(csOlive).Form);
    EXPECT_NE(blue, form.palette().color(QPalette::Window));
}

TEST_F(LanguageFixture, EditBoxAnswersTheTextWhateverTheResult)
{
    for (const bool accept : {true, false}) {
        QString text = "old";
        // ShowEditBox does not return until the box closes, so the answer is queued first. A zero
        // timer fires once the box's own event loop runs, when the box is the active modal window.
        QTimer::singleShot(0, [accept] {
            auto *box = qobject_cast<TfmEditBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->btnOk->text(), "ALS_OK") << "no text for the key: the key shows";
            box->Edit->setText("new");
            (accept ? box->btnOk : box->btnCancel)->click();
        });
        const int result = ShowEditBox("Rename", text);
        EXPECT_EQ(result, accept ? 1 : 2);
        // The caller's string is overwritten on cancel as well; the result, 1 or 2, is what tells
        // the two apart.
        EXPECT_EQ(text, "new");
    }
}

TEST(ParentForm, EditBoxWhoseOwnerIsFreedWhileOpenAnswersCancel)
{
    auto *owner = new QWidget;
    owner->show();
    // Freeing the owner also frees the box, its child, while ShowEditBox is still waiting in the
    // box's loop. The call must then return without touching the box.
    QTimer::singleShot(0, [owner] {
        ASSERT_NE(qobject_cast<TfmEditBox *>(QApplication::activeModalWidget()), nullptr);
        delete owner;
    });
    QString text = "old";
    EXPECT_EQ(ShowEditBox("Rename", text, owner), 2);
    EXPECT_EQ(text, "old") << "nothing to read back: the text stays";
}
