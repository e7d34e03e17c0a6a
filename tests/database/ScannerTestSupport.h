#pragma once

#include "database/CatalogueSchema.h"
#include "database/DataBaseHelper.h"
#include "database/DbConnection.h"
#include "database/DbQuery.h"
#include "database/ScanImageSource.h"
#include "shared/ProgramContext.h"
#include "shared/ZQFileUtils.h"
#include "shared/zqSync.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace korvane::test::scanner {

// A fresh catalogue in a temporary folder with a connection to it and the
// program-wide lock object, as the main program has them.
class TCatalogueFixture
{
public:
    // A second catalogue of a test that already has one uses that one's
    // program context, as a program has one context for all its files.
    enum class TContext : uint8_t { Own, Existing };

    explicit TCatalogueFixture(TContext context = TContext::Own)
        : m_context(context == TContext::Own ? std::make_unique<TProgramContext>() : nullptr)
    {
        m_folder = MakeTempFolder(QStringLiteral("catalogue"));
        m_path = m_folder + QStringLiteral("/korvane.dat");
        QString error;
        if (!CatalogueSchema::WriteCatalogue(m_path, &error))
            qFatal("cannot write a catalogue: %s", qPrintable(error));
        if (!m_connection.Open(m_path, CatalogueSchema::CatalogueTableNames()))
            qFatal("cannot open the catalogue");
    }
    ~TCatalogueFixture() { m_connection.Close(); }
    TCatalogueFixture(const TCatalogueFixture &) = delete;
    TCatalogueFixture &operator=(const TCatalogueFixture &) = delete;

    QString Path() const { return m_path; }
    QString Folder() const { return m_folder; }
    TDbConnection &Connection() { return m_connection; }
    TDataBaseHelper Helper() { return TDataBaseHelper(&m_connection); }
    // The test's program context, whose lock the catalogue work takes.
    TProgramContext &Context() { return *m_context; }

    // Rows changed by every connection of this process to any file; a test
    // compares two readings around the work it checks.
    static int TotalChanges(TDbConnection &c) { return sqlite3_total_changes(c.Handle()); }

    qint64 Int(const char *sql, const TDbParams &params = {})
    {
        TDataBaseObj db(&m_connection);
        return db.ScalarInt(sql, params, -1);
    }
    QString Text(const char *sql, const TDbParams &params = {})
    {
        TDataBaseObj db(&m_connection);
        return db.ScalarText(sql, params);
    }

    qint64 AddImage(const QByteArray &hash, const QByteArray &icon = "icon", const QByteArray &thumb = "thumb")
    {
        TDataBaseObj db(&m_connection);
        return db.InsertRow(
            "INSERT INTO IMAGES (HASHCODE, ICON, THUMBNAIL) VALUES (:H, :I, :T)",
            {{":H", TDbValue::Text(hash)}, {":I", TDbValue::Blob(icon)}, {":T", TDbValue::Blob(thumb)}});
    }

    // A catalogue row as the scanner writes it; the folder gets its trailing "/".
    qint64 AddRow(const QString &folder, const QString &file, qint64 imageId = 1, TDateTime exifDate = 40000.0,
                  bool deleted = false, int safeId = 0)
    {
        TDataBaseHelper helper(&m_connection);
        const QString name = IncludeTrailingSlash(folder);
        const int folderId = helper.GetOrAddFolder(name);
        return helper.InsertRow(
            "INSERT INTO ARCHIV (IMAGE_ID, FOLDER_ID, FILENAME, FOLDERNAME, FOLDERHASH, FILEEXT, DATETIME, WIDTH, "
            "HEIGHT, FILESIZE, EXIFDATETIME, SAFEID, DELETED) VALUES (:IMG, :FID, :FILE, :FOLDER, :HASH, '.JPG', "
            ":DT, 10, 10, 100, :EXIF, :SAFE, :DEL)",
            {{":IMG", imageId},
             {":FID", folderId},
             {":FILE", file},
             {":FOLDER", name},
             {":HASH", GetFolderHash(name).Min},
             {":DT", exifDate},
             {":EXIF", exifDate},
             {":SAFE", safeId},
             {":DEL", deleted}});
    }

    bool IsDeleted(qint64 id) { return Int("SELECT DELETED FROM ARCHIV WHERE ID = :ID", {{":ID", id}}) == 1; }
    bool RowExists(qint64 id) { return Int("SELECT COUNT(*) FROM ARCHIV WHERE ID = :ID", {{":ID", id}}) == 1; }

private:
    QString m_folder;
    QString m_path;
    TDbConnection m_connection;
    std::unique_ptr<TProgramContext> m_context;
};

// The scanner tests write their files with the common helper.
using korvane::test::WriteFile;

// An image library stand-in: a ".jpg" file's text is its picture. "BAD" files
// do not decode; "DATE=<days>" gives a shooting date. Counts decodes and can
// hold the scanner at a file.
class TFakeImageSource : public TScanImageSource
{
public:
    bool IsImageOrSafeName(const QString &path) const override
    {
        return path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".enc"));
    }
    bool MakeThumbnails(const QString &file, TThumbnailResult &result) override
    {
        const QByteArray bytes = Read(file);
        {
            std::lock_guard guard(m_lock);
            m_decoded.append(file);
        }
        if (m_onDecode)
            m_onDecode(file);
        if (bytes.startsWith("BAD"))
            return false;
        result.Small = "small:" + bytes;
        result.Large = "large:" + bytes;
        return GetImageInfo(file, result.Info);
    }
    bool GetImageInfo(const QString &file, TImgInfo &info) override
    {
        const QByteArray bytes = Read(file);
        info.Width = static_cast<int>(bytes.size());
        info.Height = 10;
        const qsizetype at = bytes.indexOf("DATE=");
        info.ExifDateTime = at < 0 ? 0.0 : bytes.mid(at + 5).toDouble();
        info.Camera = QStringLiteral("Cam");
        return true;
    }
    QStringList Decoded() const
    {
        std::lock_guard guard(m_lock);
        return m_decoded;
    }

    std::function<void(const QString &)> m_onDecode;

private:
    static QByteArray Read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    mutable std::mutex m_lock;
    QStringList m_decoded;
};

} // namespace korvane::test::scanner
