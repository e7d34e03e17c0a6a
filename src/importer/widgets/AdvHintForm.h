#pragma once

#include "shared/widgets/HintForm.h"

namespace korvane {

// The importer's information window for its file-information command: the
// hint window with the importer's size settings, opened unpinned, with no
// caption bar when it is sizeable.
class TAdvHintForm : public TfmHint
{
    Q_OBJECT

public:
    explicit TAdvHintForm(QWidget *parent = nullptr, bool sizeable = true);
};

} // namespace korvane
