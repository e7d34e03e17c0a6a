#include "shared/InfoHandler.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace korvane {

namespace {

// Lines as a string list's text would give them: no empty last line for a
// text that ends with a line break.
QStringList SplitLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

double TInfoHandler::BitsPerChanal() const
{
    return std::round(m_bitsPerPixel / 3.0 * 100.0) / 100.0;
}

qint64 TInfoHandler::FileSize() const
{
    if (m_fileName.isEmpty())
        return 0;
    const QFileInfo info(m_fileName);
    return info.exists() ? info.size() : 0;
}

void TInfoHandler::ReadFileInfo(const QString &fileName)
{
    TImageFileInfo info;
    const bool ok = GetImageFileInfo(fileName, info);
    Assign(fileName, info, ok);
}

void TInfoHandler::Assign(const QString &fileName, const TImageFileInfo &info, bool ok)
{
    m_fileName = fileName;
    // Every read starts clean, so that a handler used for several files never
    // shows one file's texts for another.
    m_width = ok ? info.Width : 0;
    m_height = ok ? info.Height : 0;
    m_bitsPerPixel = ok ? info.BitsPerPixel : 0;
    m_pageCount = ok ? info.PageCount : 0;
    m_description = ok ? SplitLines(info.Description) : QStringList();
    m_comments = ok ? SplitLines(info.Comments) : QStringList();
    m_cameraInfo = ok ? SplitLines(info.CameraInfo) : QStringList();
    m_cameraDate = ok ? info.CameraDate : QString();
}

} // namespace korvane
