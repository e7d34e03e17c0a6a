#pragma once

#include <QRect>
#include <QString>

#include <functional>

namespace korvane {

// The GUI-free half of the file-exists question and the copy-progress
// window: the question text, shortened paths and where a preview goes.

// The question: the language text cut at its first "%s", the quoted target
// path on a line of its own between the two parts. A text without "%s"
// comes whole after the path.
QString ComposeExistsQuestion(const QString &text, const QString &targetPath);

// The path shortened to fit width as measured: "/" + ".../" + as many
// trailing folders as fit + the file name. When all but the top folder fit,
// the whole path is given; a name that alone does not fit still comes as
// "/.../name".
QString ShortenPathToWidth(const QString &path, int width, const std::function<int(const QString &)> &measure);

// Where a picture of pictureSize goes in box: fitted with its proportions
// kept and centred, or at its own pixel size (pixelSize) centred when that
// is smaller than the fitted rectangle both ways. Orientation 2 draws it
// upside down, 3 mirrored, both only when fitted.
struct TPreviewPlacement
{
    QRect Rect;
    bool FlipVertical = false;
    bool FlipHorizontal = false;
};
TPreviewPlacement PlacePreview(QSize pictureSize, QSize pixelSize, const QRect &box, int orientation);

} // namespace korvane

namespace korvane {

// Whether a name typed into the rename input can be a file name inside the
// target folder: not empty, no folder separator, not "." or "..".
bool IsValidNewName(const QString &name);

} // namespace korvane
