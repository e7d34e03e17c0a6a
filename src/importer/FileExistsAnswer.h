#pragma once

namespace korvane {

// The answers of the file-exists question of a copy run. The values are the
// question window's modal results, so the window hands its result over as it
// stands and the copy run needs nothing from the window.
enum class TFileExistsAnswer {
    Skip = 1,
    Closed = 2, // the window was closed without an answer
    Stop = 3,
    Rename = 4,
    Replace = 6,
    SkipAll = 8,
    ReplaceAll = 10,
};

// A modal result as an answer; a result that is no answer counts as a
// closed window.
constexpr TFileExistsAnswer FileExistsAnswerFromResult(int modalResult)
{
    switch (modalResult) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 8:
    case 10:
        return static_cast<TFileExistsAnswer>(modalResult);
    default:
        return TFileExistsAnswer::Closed;
    }
}

} // namespace korvane
