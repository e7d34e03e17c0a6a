#pragma once

#include "shared/widgets/ParentForm.h"

#include <functional>

namespace korvane {

class TSlideBar;

// The series selector: a slider over the eleven ways of grouping the strip
// (one group, per folder, calendar fields, series), each with its hint. It
// stays open beside the main window and reports every change of position to
// the change method.
class TfmSelectAlgo : public TfmParent
{
    Q_OBJECT

public:
    using TChange = std::function<void(TfmSelectAlgo *selector)>;
    static constexpr int k_Positions = 11;

    explicit TfmSelectAlgo(QWidget *parent = nullptr);
    void Localize() override;

    int GetPosition() const;
    void SetOnChange(TChange change) { m_onChange = std::move(change); }
    // Back to position 0; callers clear the change method first when the
    // reset must not regroup.
    void Reset();
    void SliderChange();

    TSlideBar *Slider;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowHint();

    TChange m_onChange;
};

} // namespace korvane
