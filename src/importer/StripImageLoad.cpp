#include "importer/StripImageLoad.h"

#include "database/DbConnection.h"
#include "importer/ImporterDataBaseHelper.h"
#include "importer/StripDebugLog.h"
#include "safes/Fingerprint.h"
#include "shared/ThumbnailStreams.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

bool Stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load();
}

qint64 FileSize(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<qint64>(info.st_size) : 0;
}

} // namespace

void ApplyLoadResult(TStripItemDataObj &item, const TStripLoadResult &result)
{
    item.Loaded = result.Loaded;
    item.InCatalogue = result.InCatalogue;
    item.WorkFile = result.WorkFile;
    item.Hash = QString::fromLatin1(result.Hash);
    item.Width = result.Width;
    item.Height = result.Height;
    item.Size = result.Size;
}

TStripImageLoad::TStripImageLoad(const QString &catalogue, TSink sink, TStripDebugLog *log)
    : m_catalogue(catalogue), m_sink(std::move(sink)), m_log(log)
{
}

TStripImageLoad::~TStripImageLoad()
{
    Stop();
}

void TStripImageLoad::Start()
{
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_thread = std::thread([this] { Execute(); });
}

void TStripImageLoad::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TStripImageLoad::SetQueue(std::vector<TStripLoadEntry> entries, quint64 generation)
{
    {
        std::lock_guard guard(m_lock);
        if (generation != m_generation) {
            m_generation = generation;
            m_handed.clear();
        }
        std::vector<TPending> queue;
        queue.reserve(entries.size());
        for (TStripLoadEntry &entry : entries) {
            if (m_handed.contains(entry.Path))
                continue;
            TPending pending;
            // A file waiting for its retry keeps waiting.
            for (const TPending &old : m_queue)
                if (old.Entry.Path == entry.Path) {
                    pending.RetryAt = old.RetryAt;
                    break;
                }
            pending.Entry = std::move(entry);
            queue.push_back(std::move(pending));
        }
        m_queue = std::move(queue);
    }
    m_wake.notify_all();
}

void TStripImageLoad::Forget(const QString &path)
{
    std::lock_guard guard(m_lock);
    m_handed.remove(path);
}

quint64 TStripImageLoad::Generation() const
{
    std::lock_guard guard(m_lock);
    return m_generation;
}

void TStripImageLoad::SetVisibleRange(int first, int last)
{
    {
        std::lock_guard guard(m_lock);
        m_firstVisible = first;
        m_lastVisible = last;
    }
    m_wake.notify_all();
}

void TStripImageLoad::SetWorkEnabled(bool on)
{
    {
        std::lock_guard guard(m_lock);
        m_workEnabled = on;
    }
    m_wake.notify_all();
}

void TStripImageLoad::SetLoadAllImages(bool on)
{
    {
        std::lock_guard guard(m_lock);
        m_loadAll = on;
    }
    m_wake.notify_all();
}

bool TStripImageLoad::Idle() const
{
    std::lock_guard guard(m_lock);
    return m_queue.empty() && !m_busy;
}

std::optional<size_t> TStripImageLoad::NextItem(std::chrono::steady_clock::time_point now) const
{
    // The queue holds only what needs loading, in the strip's order, each
    // with its index in the strip; the ranges below are ranges of indices.
    const auto ready = [&](size_t i) { return m_queue[i].RetryAt <= now; };
    const auto firstFrom = [&](int from, int to) -> std::optional<size_t> {
        for (size_t i = 0; i < m_queue.size(); ++i) {
            const int index = m_queue[i].Entry.Index;
            if (index > to)
                break;
            if (index >= from && ready(i))
                return i;
        }
        return std::nullopt;
    };
    if (m_queue.empty())
        return std::nullopt;
    const int lastIndex = m_queue.back().Entry.Index;
    if (m_loadAll) {
        if (auto i = firstFrom(m_firstVisible, lastIndex))
            return i;
        return firstFrom(0, lastIndex);
    }
    // The visible part and as much again below it, then as much above it.
    if (auto i = firstFrom(m_firstVisible, std::min(2 * m_lastVisible - m_firstVisible, lastIndex)))
        return i;
    const int low = std::max(2 * m_firstVisible - m_lastVisible + 1, 0);
    for (size_t i = m_queue.size(); i-- > 0;) {
        const int index = m_queue[i].Entry.Index;
        if (index < low)
            break;
        if (index <= m_firstVisible && ready(i))
            return i;
    }
    return std::nullopt;
}

void TStripImageLoad::Log(const QString &text) const
{
    if (m_log)
        m_log->Write(text);
}

void TStripImageLoad::Execute()
{
    Log(QStringLiteral("Старт"));
    TDbConnection connection(QStringLiteral("ImageLoadThreadDB"));
    // A missing catalogue leaves the connection closed; the loader still
    // reports every file, none of them as catalogued. The strip starts its
    // loader before the main window names the catalogue.
    if (!m_catalogue.isEmpty())
        connection.Open(m_catalogue, {QStringLiteral("IMAGES")});
    TImporterDataBaseHelper db(&connection);
    while (!m_stop) {
        TStripLoadEntry job;
        quint64 generation = 0;
        {
            std::unique_lock guard(m_lock);
            const auto now = std::chrono::steady_clock::now();
            std::optional<size_t> next;
            if (m_workEnabled)
                next = NextItem(now);
            if (!next) {
                m_wake.wait_for(guard, k_IdleWait);
                continue;
            }
            job = m_queue[*next].Entry;
            generation = m_generation;
            m_busy = true;
        }
        std::optional<TStripLoadResult> result;
        try {
            result = LoadFile(db, job.Path, job.Date, m_log, &m_stop);
        } catch (...) {
            Log(QStringLiteral("Except"));
        }
        {
            std::lock_guard guard(m_lock);
            m_busy = false;
            const auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                         [&](const TPending &p) { return p.Entry.Path == job.Path; });
            if (generation != m_generation || m_stop)
                continue;
            if (!result) {
                // Not readable now: later, and the others first.
                if (it != m_queue.end())
                    it->RetryAt = std::chrono::steady_clock::now() + k_RetryWait;
                continue;
            }
            if (it != m_queue.end())
                m_queue.erase(it);
            m_handed.insert(job.Path);
            result->Generation = generation;
        }
        m_sink(std::move(*result));
    }
}

std::optional<TStripLoadResult> TStripImageLoad::LoadFile(const TImporterDataBaseHelper &db, const QString &path,
                                                          TDateTime date, TStripDebugLog *log,
                                                          const std::atomic<bool> *stop)
{
    const auto write = [&](const QString &text) {
        if (log)
            log->Write(text);
    };
    write(QStringLiteral("Обработка файла ") + path);
    TStripLoadResult result;
    result.Path = path;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        write(QStringLiteral("Нет доступа к файлу ") + path);
        if (error != ENOENT && error != ENOTDIR)
            return std::nullopt;
        write(QStringLiteral("Файл удален ") + path);
        result.Gone = true;
        return result;
    }
    ::close(fd);

    QByteArray hash;
    if (!FileFingerprint(path, 0, hash)) {
        // Held for writing by another program: its contents are not final.
        write(QStringLiteral("HashCode ") + path + QStringLiteral(" error"));
        return std::nullopt;
    }
    result.Hash = hash;
    write(QStringLiteral("HashCode ") + path + QLatin1Char(' ') + QString::fromLatin1(hash));
    if (Stopped(stop))
        return std::nullopt;

    const int id = db.FindImageIdByHash(hash);
    if (id == -1) {
        write(QStringLiteral("Файл в базе не найден ") + path);
        TThumbnailStreams streams;
        result.InCatalogue = CreateThumbnailStreams(path, streams);
        if (Stopped(stop))
            return std::nullopt;
        const bool stored = result.InCatalogue && db.AddImage(hash, streams.Small, date, streams.Large) != -1;
        write((stored ? QStringLiteral("Файл в базу загружен ") : QStringLiteral("Файл в базу не загружен ")) + path);
    } else {
        result.InCatalogue = true;
        write(QStringLiteral("Файл в базе найден ") + path + QStringLiteral(" ID:") + QString::number(id));
    }
    GetImageFileSize(path, result.Width, result.Height);
    result.Size = FileSize(path);
    return result;
}

} // namespace korvane
