/*
 * Checks how the quick view window sizes and captions itself, reads pictures kept in a safe, and
 * goes away. The fixture gives each view the same fixed work area, so the expected geometry does
 * not depend on the real screen, and sends key and mouse events straight to the widgets. Views are
 * held by QPointer because the window can delete itself; a test that leaves its view open deletes
 * it by hand.
 */
#include "shared/widgets/QuickView.h"
#include "shared/MultiLang.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include "support/ShippedTexts.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

const QRect k_WorkArea(0, 0, 1920, 1080);

// A safe picture as the safes would make it readable: a plain file read under
// its own name, with a note of when it was let go.
class TFakeSafePicture final : public TReadablePicture
{
public:
    TFakeSafePicture(QString readName, bool *released) : m_readName(std::move(readName)), m_released(released) {}
    // Writes through the caller's pointer, so the flag has to outlive the picture.
    ~TFakeSafePicture() override { *m_released = true; }
    QString ReadName() const override { return m_readName; }
    QString PlainName() const override { return QStringLiteral("sunset.png"); }

private:
    QString m_readName;
    bool *m_released;
};

class QuickViewTest : public ::testing::Test
{
protected:
    // A quick view that frees itself, watched by a guarded pointer.
    QPointer<TfmQuickView> MakeView()
    {
        auto *view = new TfmQuickView;
        view->SetWorkArea(k_WorkArea);
        return view;
    }
    // A deferred delete stays queued while no event loop runs. Sending these events by hand frees
    // a closed window at once, and the guarded pointer turns null.
    static void FreeClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static void PressKey(QWidget *widget, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }
    // Sends the press alone, so the window has to react without waiting for a release.
    static void Click(QWidget *widget, Qt::MouseButton button)
    {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }

    test::TShippedTexts m_texts;
};

} // namespace

TEST_F(QuickViewTest, WindowFitsThePictureIntoTheShrunkWorkArea)
{
    const QString folder = MakeTempFolder();
    const struct
    {
        int Width, Height;
        // The work area loses a tenth on each side: 1920x1080 leaves 1536x864 at (192, 108). For
        // 3000x1000 the scale is 1536 / 3000 = 0.512, which gives a height of 512 and a top of
        // (1080 - 512) / 2 = 284.
        QRect Window;
    } cases[] = {
        {3000, 1000, QRect(192, 284, 1536, 512)}, // wide: the full shrunk width
        {1000, 3000, QRect(816, 108, 288, 864)},  // tall: the full shrunk height
        {300, 200, QRect(810, 440, 300, 200)},    // small: never enlarged, centred
    };
    for (const auto &c : cases) {
        const QString path = folder + QStringLiteral("/p%1x%2.jpg").arg(c.Width).arg(c.Height);
        ASSERT_TRUE(WriteFile(path, MakeJpeg(c.Width, c.Height)));
        QPointer<TfmQuickView> view = MakeView();
        view->ShowImage(path);
        EXPECT_EQ(view->geometry(), c.Window) << c.Width << "x" << c.Height;
        EXPECT_EQ(view->FileName(), path);
        EXPECT_TRUE(view->windowTitle().startsWith(QStringLiteral("Quick view: ") + QFileInfo(path).fileName() +
                                                   QStringLiteral(" (")))
            << view->windowTitle().toStdString();
        delete view.data();
    }
}

TEST_F(QuickViewTest, SafePictureIsLetGoOnceLoaded)
{
    const QString path = MakeTempFolder() + QStringLiteral("/sunset.png");
    ASSERT_TRUE(WriteFile(path, QtEncode(TestPicture(400, 300), "PNG")));
    bool released = false;
    QString asked;
    QPointer<TfmQuickView> view = MakeView();
    view->SetSafePictureOpener([&](const QString &safeFile) {
        asked = safeFile;
        // The test never writes the .enc file, so the pixels can only come from the plain file
        // this picture names.
        return std::make_unique<TFakeSafePicture>(path, &released);
    });
    view->ShowImage(QStringLiteral("/safe/sunset.png.enc"));
    EXPECT_EQ(asked, QStringLiteral("/safe/sunset.png.enc"));
    EXPECT_TRUE(released);
    EXPECT_EQ(view->geometry().size(), QSize(400, 300));
    // The readable picture is gone by now, so the label must hold pixels of its own.
    ASSERT_FALSE(view->Image()->pixmap().isNull());
    // The caption names the safe file and the picture's own type.
    EXPECT_TRUE(view->windowTitle().startsWith(QStringLiteral("Quick view: sunset.png.enc (0.1MP 400x300; ")));
    // 400 x 300 is 120,000 pixels, hence 0.1MP. The type comes out as PNG although the name in the
    // caption ends in .enc.
    EXPECT_TRUE(view->windowTitle().contains(QStringLiteral(" PNG; ")));
    delete view.data();
}

TEST_F(QuickViewTest, SafeFileThatCannotBeReadLeavesAnEmptyWindow)
{
    QPointer<TfmQuickView> view = MakeView();
    // A null answer means the file could not be made readable; ShowImage has to carry on without a
    // picture.
    view->SetSafePictureOpener([](const QString &) { return std::unique_ptr<TReadablePicture>(); });
    view->ShowImage(QStringLiteral("/safe/closed.jpg.enc"));
    EXPECT_TRUE(view->Image()->pixmap().isNull());
    // With no picture to fit, the window takes the whole shrunk work area.
    EXPECT_EQ(view->geometry(), QRect(192, 108, 1536, 864));
    EXPECT_TRUE(view->windowTitle().endsWith(QStringLiteral("EXIF: ISO 0;"))) << view->windowTitle().toStdString();
    delete view.data();
}

TEST_F(QuickViewTest, EscOrAClickClosesAndFreesTheWindow)
{
    const QString path = MakeTempFolder() + QStringLiteral("/a.jpg");
    ASSERT_TRUE(WriteFile(path, MakeJpeg(200, 100)));
    // Each way of closing gets a new view, since the previous one has been freed.
    for (const bool byKey : {true, false}) {
        QPointer<TfmQuickView> view = MakeView();
        view->ShowImage(path);
        view->show();
        if (byKey)
            PressKey(view.data(), Qt::Key_Escape);
        else
            Click(view->Image(), Qt::RightButton);
        FreeClosed();
        EXPECT_TRUE(view.isNull()) << (byKey ? "Esc" : "click");
        // Deleting null does nothing, so this matters only when the expectation above failed and
        // the view is still alive.
        delete view.data();
    }
}

TEST_F(QuickViewTest, OtherKeysKeepTheWindowOpen)
{
    const QString path = MakeTempFolder() + QStringLiteral("/a.jpg");
    ASSERT_TRUE(WriteFile(path, MakeJpeg(200, 100)));
    QPointer<TfmQuickView> view = MakeView();
    view->ShowImage(path);
    view->show();
    PressKey(view.data(), Qt::Key_A);
    FreeClosed();
    // Has to be an ASSERT: the next line dereferences the pointer.
    ASSERT_FALSE(view.isNull());
    EXPECT_TRUE(view->isVisible());
    delete view.data();
}
