#include "importer/widgets/FormSelectAlgo.h"

#include "importer/LangText.h"
#include "importer/SeriesGrouping.h"
#include "shared/widgets/SlideBar.h"
#include "shared/widgets/img_collection.h"

namespace korvane {

namespace {

// The bar thumb the selector always shows, set again on each showing since
// styling may change it.
constexpr auto k_ThumbStyle = TSlideBar::tsBar2;

} // namespace

TfmSelectAlgo::TfmSelectAlgo(QWidget *parent) : TfmParent(parent)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    resize(560, 75);
    Slider = new TSlideBar(this, true);
    Slider->setObjectName(QStringLiteral("Slider"));
    Slider->setGeometry(10, 10, width() - 20, height() - 20);
    Slider->SetMin(0);
    Slider->SetMax(k_Positions - 1);
    Slider->SetPosition(0);
    Slider->SetDrawResetIcon(true);
    Slider->SetDivider(TSlideBar::k_NoDivider);
    Slider->SetThumbStyle(k_ThumbStyle);
    connect(Slider, &TSlideBar::Change, this, [this] { SliderChange(); });
    ShowHint();
}

void TfmSelectAlgo::Localize()
{
    setWindowTitle(LangText(QStringLiteral("IMP_SELECT_SEPARATE_ALGO")));
    ShowHint();
}

int TfmSelectAlgo::GetPosition() const
{
    return Slider->Position();
}

void TfmSelectAlgo::Reset()
{
    Slider->SetPosition(0);
}

void TfmSelectAlgo::SliderChange()
{
    ShowHint();
    Slider->update();
    if (m_onChange)
        m_onChange(this);
}

void TfmSelectAlgo::ShowHint()
{
    // The user reads the hint, so it is the text of the position's key.
    const QString hint = LangText(TSeriesGrouping::HintKey(Slider->Position()));
    Slider->SetHintPosition(hint);
    Slider->setToolTip(hint);
}

void TfmSelectAlgo::showEvent(QShowEvent *event)
{
    TfmParent::showEvent(event);
    Slider->SetThumbStyle(k_ThumbStyle);
    Slider->setGeometry(10, 10, width() - 20, height() - 20);
    Slider->update();
}

} // namespace korvane
