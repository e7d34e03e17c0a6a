/*
 * Lays out a fixed-size box, a painted banner with two labels above a white text panel, and fills
 * it in FormCreate once the widgets exist. VersionLine and MemoText build their texts afresh on
 * each call from language-dependent pieces. A released key and the dialog's own closing both end
 * in done, which fades the box before QDialog hides it. m_closing guards that path, because
 * FadeOut lets other events run in the middle.
 */
#include "browser/widgets/AboutBox.h"

#include "shared/MultiLang.h"
#include "shared/widgets/img_collection.h"

#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int k_Width = 503;
constexpr int k_Height = 395;
constexpr int k_BannerHeight = 107;

QString Design(const char *key)
{
    return GetDesignText(QString::fromLatin1(key));
}

// The banner across the top of the box.
class TBanner : public QWidget
{
public:
    explicit TBanner(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(24, 52, 96));
        gradient.setColorAt(1, QColor(92, 140, 196));
        painter.fillRect(rect(), gradient);
        painter.setPen(QColor(255, 255, 255, 40));
        // The stripes rise to the right at 45 degrees. Starting at -height() covers the upper left
        // corner too: in a banner 107 high the first line runs from (-107, 107) to (0, 0).
        for (int x = -height(); x < width(); x += 14)
            painter.drawLine(x, height(), x + height(), 0);
    }
};

} // namespace

TAboutBox1::TAboutBox1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox1"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(k_Width, k_Height);

    Image1 = new TBanner(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, k_Width, k_BannerHeight);
    Label3 = new QLabel(Image1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(20, 22, k_Width - 40, 34);
    Label1 = new QLabel(Image1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(22, 62, k_Width - 44, 22);
    for (QLabel *label : {Label3, Label1}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
    }

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(0, k_BannerHeight, k_Width, k_Height - k_BannerHeight);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    panel->setPalette(white);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);
    MemoDoAbout1 = new QPlainTextEdit(panel);
    MemoDoAbout1->setObjectName(QStringLiteral("MemoDoAbout1"));
    MemoDoAbout1->setReadOnly(true);
    MemoDoAbout1->setFrameShape(QFrame::NoFrame);
    MemoDoAbout1->setPalette(white);
    layout->addWidget(MemoDoAbout1);

    FormCreate();
}

QString TAboutBox1::VersionLine()
{
    const QString date = QLocale::system().toString(QDate(2009, 5, 25), QStringLiteral("dd MMMM yyyy"));
    return Design("ALS_VERSION") + QStringLiteral(" 2.02  ") + Design("ALS_RELEASE") + QLatin1Char(' ') + date;
}

QString TAboutBox1::MemoText()
{
    QString copyright;
    // A text that cannot be formatted with the sign is shown as it stands, so the notice is not
    // lost.
    if (!CheckedFormat(Design("ALS_DCRAW_COPYRIGHT"), {QStringLiteral("\u00A9")}, copyright))
        copyright = Design("ALS_DCRAW_COPYRIGHT");
    const QStringList lines{QStringLiteral("\u00A9 2009 Korvane. All rights reserved."),
                            QStringLiteral("https://korvane.example/"),
                            QStringLiteral("https://support.korvane.example/"),
                            Design("ALS_AUTHORS"),
                            QStringLiteral(" "),
                            copyright};
    return lines.join(QLatin1Char('\n'));
}

void TAboutBox1::FormCreate()
{
    // The design is applied first, so that the font and texts set below have the last word.
    ApplyDesign(this, true);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSize(16);
    Label3->setFont(titleFont);
    Label3->setText(QStringLiteral("Korvane Quillstead"));
    Label1->setText(VersionLine());
    MemoDoAbout1->setPlainText(MemoText());
    setWindowTitle(Design("ALS_ABOUT_PROGRAM"));
}

// Closes on the release of a key, with 1, the value of QDialog::Accepted. Escape already closes on
// its press, through QDialog's reject.
void TAboutBox1::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    done(1);
}

void TAboutBox1::done(int result)
{
    // A key released while the box fades must not start a second fade.
    if (m_closing)
        return;
    m_closing = true;
    // A box that is not on screen has nothing to fade and goes straight to QDialog::done.
    if (isVisible())
        FadeOut();
    QDialog::done(result);
    // Restored only once the box is hidden; earlier it would flash up again, and without this the
    // next showing would start almost transparent.
    setWindowOpacity(1.0);
    m_closing = false;
}

void TAboutBox1::FadeOut()
{
    // From full opacity, 255, the loop takes 31 steps and stops at 7, where another 8 would fall
    // below zero; hiding the box removes that last trace.
    int alpha = qRound(windowOpacity() * 255);
    while (alpha - 8 >= 0) {
        alpha -= 8;
        setWindowOpacity(alpha / 255.0);
        QApplication::processEvents();
    }
}

} // namespace korvane
