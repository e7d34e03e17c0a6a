#pragma once

#include "platform/DateTime.h"
#include "shared/ImageInfo.h" // IsRawExtension, the raw-camera table

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

namespace korvane {

// ---- Paths and files

// "InfoRecs.ini" in the common folder (created when missing); the bare name
// when the folder cannot be made.
// The application's title ("Korvane Quillstead"), the caption of its
// messages. Kept apart from Qt's display name, which Qt would append to
// every window title; the application name until set.
void SetApplicationTitle(const QString &title);
QString ApplicationTitle();

QString GetInfoRecsPath();

// The filter product's application, from the newest of its numbered settings
// folders (10 down to 1) whose "zt.ini" names an application that exists.
bool GetFilterAppPath(QString &path);
// The same search below another root (tests); the real root is
// "$XDG_DATA_HOME/Korvane/Frostvale/".
bool GetFilterAppPathIn(const QString &root, QString &path);

// Creation, last access and last write time as local date-times; false (and
// the arguments unchanged) when the file is not found.
bool GetFileDateTimes(const QString &path, TDateTime &creation, TDateTime &lastAccess, TDateTime &lastWrite);

// Walks up from the path to the first folder that exists and answers the last
// path on the way that does not (the path itself when its parent exists); the
// walk ends at "/".
QString GetExistingParentFolder(const QString &path);

// True for the temporary decrypted copies of safe files ("qsvt_temp_...",
// compared with case) and for the files that are written under a temporary
// name before they take their own (".NAME.part-XXXXXX").
bool IsTempFile(const QString &path);

// ---- File tests

// False for ".", "..", "thumbs.db" and names with the extension ".thb" or
// ".db" (in any case).
bool IsScanCandidate(const QString &name);

// Which name test IsKnownImageFile applies: the importer lets ".db" files
// through to the image library's test.
enum class TNameRules {
    Browser,
    Importer,
};

// The image library's supported-file test and the name test.
bool IsKnownImageFile(const QString &path, TNameRules rules = TNameRules::Browser);
// A known image that is no temporary copy; with allowSafeFiles also a ".enc"
// file whose safe trailer reads.
bool IsImageOrSafeFile(const QString &path, bool allowSafeFiles);
// The safe trailer reader lives above this library, so the programs plug it in
// at start-up; until then no ".enc" file counts. An empty function takes it out.
using TPathTest = std::function<bool(const QString &)>;
void SetSafeTrailerTest(TPathTest test);

// ---- Drag texts

// One dragged thumbnail-view item: its path and two numbers the view chooses.
struct TFileNameStruct
{
    QString FullPath;
    int Id = -1;
    int RefId = -1;
};

// "!" + the first number in 10 digits + the second in 10 digits + the path.
QString EncodeDragText(const TFileNameStruct &item);
// False (numbers -1, path empty) unless the text begins with "!" and both
// numbers parse. A NUL at the end of the path is not part of it.
bool DecodeDragText(const QString &text, TFileNameStruct &item);

// ---- Programs

// Starts the program without waiting; answers whether it started.
bool RunProgram(const QString &program, const QStringList &args, const QString &workingFolder = QString());
// Starts the program and waits up to milliseconds (negative: without limit);
// answers its exit code, ProcessStart::k_StillActive while it runs on, -1
// when it could not start.
int RunProgram(const QString &program, const QStringList &args, int milliseconds,
               const QString &workingFolder = QString());

// ---- Rectangles
// A QRect's right and bottom edge here are x() + width() and y() + height(),
// the edges the drawing code computes with.

bool PointInRect(const QPoint &point, const QRect &rect);
int RectWidth(const QRect &rect);
int RectHeight(const QRect &rect);
// The content's size scaled into the bounds (never enlarged) and centred there.
QRect ScaleRectToFit(const QRect &bounds, const QRect &content);

// ---- Timing log
// Called at the steps of start-up, scans and fills. Records nothing until
// switched on (the debug window's command does that and shows the lines).

void WriteTimeLog(const QString &message, int value, int step, const QString &category, qint64 elapsed, int extra);
void SetTimeLogEnabled(bool enabled);
bool TimeLogEnabled();
QStringList TimeLogLines();
void ClearTimeLog();
// Milliseconds since the program's first timing call, for the elapsed argument.
qint64 TimeLogElapsed();

} // namespace korvane
