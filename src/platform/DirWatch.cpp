#include "platform/DirWatch.h"

#include "platform/Log.h"

#include <QFile>
#include <QPointer>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

std::atomic<int> g_watchesInUse{0};
std::atomic<int> g_budgetOverride{0};
std::atomic<bool> g_budgetLogged{false};
std::atomic<bool> g_overflowLogged{false};

// Half of the user's inotify limit: other programs of the desktop need
// watches too.
int DefaultBudget()
{
    static const int budget = [] {
        QFile limits(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
        int limit = 8192;
        if (limits.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const int value = limits.readAll().trimmed().toInt(&ok);
            if (ok && value > 0)
                limit = value;
        }
        return std::max(1, limit / 2);
    }();
    return budget;
}

QString WithSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

struct TDirWatch::TWorker
{
    int Fd = -1;
    int StopFd = -1;
    int RootWd = -1;
    uint32_t Mask = 0;
    bool SubTree = true;
    TDirWatchOptions Options = 0;
    QString Root;
    TSkipFolder Skip;
    std::unordered_map<int, QString> Dirs; // worker thread only, after start
    std::atomic<bool> Alive{true};
    // The block the worker runs on; it outlives the run.
    TThread *Thread = nullptr;

    using TChanges = std::vector<std::pair<int, QString>>;

    ~TWorker()
    {
        if (Fd >= 0)
            ::close(Fd);
        if (StopFd >= 0)
            ::close(StopFd);
        g_watchesInUse -= static_cast<int>(Dirs.size());
    }

    // One watch for one folder; false when it cannot be had (gone, no
    // permission, budget spent).
    bool AddWatch(const QString &folder, int *wdOut = nullptr)
    {
        if (g_watchesInUse.load() >= TDirWatch::WatchBudget()) {
            if (!g_budgetLogged.exchange(true))
                qCWarning(lcWatch) << "the folder-watch budget of" << TDirWatch::WatchBudget()
                                   << "watches is spent; further folders are not watched";
            return false;
        }
        const int wd = inotify_add_watch(Fd, QFile::encodeName(folder).constData(), Mask | IN_ONLYDIR);
        if (wd < 0) {
            if (errno == ENOSPC && !g_budgetLogged.exchange(true))
                qCWarning(lcWatch) << "the system's inotify watches are spent; further folders are not watched";
            return false;
        }
        if (!Dirs.count(wd))
            ++g_watchesInUse;
        Dirs[wd] = WithSlash(folder);
        if (wdOut)
            *wdOut = wd;
        return true;
    }

    // Watches the folders below `folder`; with `found`, lists the files met
    // on the way (a folder that arrived with its contents).
    void AddSubtree(const QString &folder, TChanges *found)
    {
        DIR *dir = opendir(QFile::encodeName(folder).constData());
        if (!dir)
            return;
        const int dirFd = dirfd(dir);
        std::vector<QString> subfolders;
        while (dirent *entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            bool isDir = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st
                {
                };
                isDir = fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            const QString path = WithSlash(folder) + QFile::decodeName(entry->d_name);
            if (isDir)
                subfolders.push_back(path);
            else if (found && entry->d_type != DT_LNK)
                found->push_back({faAdded, path});
        }
        closedir(dir);
        for (const QString &sub : subfolders) {
            if (Thread->Stopping())
                return;
            if (Skip && Skip(WithSlash(sub)))
                continue;
            if (AddWatch(sub))
                AddSubtree(sub, found);
        }
    }

    void Run(quint64 run)
    {
        TThread &thread = *Thread;
        if (SubTree)
            AddSubtree(Root, nullptr);
        alignas(inotify_event) char buffer[64 * 1024];
        while (!thread.Stopping() && Alive.load()) {
            pollfd fds[2] = {{Fd, POLLIN, 0}, {StopFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[1].revents || thread.Stopping())
                break;
            const ssize_t length = read(Fd, buffer, sizeof buffer);
            if (length <= 0) {
                if (length < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                break;
            }
            TBatch batch{run, {}};
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                Handle(*event, batch.Changes);
            }
            if (!batch.Changes.empty())
                thread.Deliver(run, std::move(batch));
        }
    }

    void Handle(const inotify_event &event, TChanges &batch)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            if (!g_overflowLogged.exchange(true))
                qCWarning(lcWatch) << "changes came faster than they could be read; some were not reported";
            return;
        }
        const auto dir = Dirs.find(event.wd);
        if (dir == Dirs.end())
            return;
        if (event.mask & IN_IGNORED) {
            // The folder went away, was unmounted or its watch removed: the
            // watch is dropped, and with the root the whole watch ends.
            Dirs.erase(dir);
            --g_watchesInUse;
            if (event.wd == RootWd)
                Alive = false;
            return;
        }
        if (event.len == 0)
            return;
        const QString path = dir->second + QFile::decodeName(event.name);
        const bool isDir = event.mask & IN_ISDIR;
        const bool names = Options & (isDir ? dw_dir_name : dw_file_name);
        // Once a folder is gone nobody can tell what its name stood for: the
        // trailing "/" tells.
        const QString reported = isDir ? WithSlash(path) : path;
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            if (names)
                batch.push_back({faAdded, reported});
            if (isDir && SubTree && !(Skip && Skip(reported)) && AddWatch(path))
                AddSubtree(path, &batch);
        } else if (event.mask & IN_DELETE) {
            if (names)
                batch.push_back({faRemoved, reported});
        } else if (event.mask & IN_MOVED_FROM) {
            if (names)
                batch.push_back({faRenamedOld, reported});
            // Its watches stay with the folder under its new name, but their
            // paths would be the old ones: a folder arriving under a watched
            // root is watched anew (IN_MOVED_TO).
            if (isDir)
                DropSubtree(reported);
        } else if (event.mask & (IN_CLOSE_WRITE | IN_ATTRIB | IN_ACCESS)) {
            if (!isDir)
                batch.push_back({faModified, path});
        }
    }

    // A folder moved away: its paths are no longer known here.
    void DropSubtree(const QString &folder)
    {
        for (const auto &[wd, path] : Dirs)
            if (path.startsWith(folder))
                inotify_rm_watch(Fd, wd);
    }
};

TDirWatch::TDirWatch(QObject *parent) : QObject(parent) {}

TDirWatch::~TDirWatch()
{
    Stop();
}

bool TDirWatch::SetEnabled(bool value)
{
    if (value == m_enabled)
        return !value || m_worker;
    bool ok = true;
    if (value) {
        ok = Start();
        m_enabled = ok;
    } else {
        Stop();
        m_enabled = false;
    }
    Change();
    return ok;
}

void TDirWatch::SetOptions(TDirWatchOptions value)
{
    if (value == m_options)
        return;
    m_options = value;
    Restart();
    Change();
}

void TDirWatch::SetWatchSubTree(bool value)
{
    if (value == m_watchSubTree)
        return;
    m_watchSubTree = value;
    Restart();
    Change();
}

void TDirWatch::SetDirectory(const QString &value)
{
    QString directory = value.trimmed();
    while (directory.size() > 1 && directory.endsWith(QLatin1Char('/')))
        directory.chop(1);
    if (directory == m_directory)
        return;
    m_directory = directory;
    Restart();
    Change();
}

bool TDirWatch::Working() const
{
    return m_worker && m_worker->Alive.load();
}

void TDirWatch::Restart()
{
    if (!m_enabled)
        return;
    Stop();
    m_enabled = Start();
}

bool TDirWatch::Start()
{
    m_errorText.clear();
    auto worker = std::make_shared<TWorker>();
    worker->Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    worker->StopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (worker->Fd < 0 || worker->StopFd < 0) {
        m_errorText =
            QStringLiteral("Could not watch \"%1\": %2").arg(m_directory, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    worker->Options = m_options;
    worker->SubTree = m_watchSubTree;
    worker->Skip = m_skipFolder;
    worker->Thread = &m_thread;
    // Folder changes are always read when the subtree is watched: new
    // folders must get their watches.
    if (m_options & (dw_file_name | dw_dir_name) || m_watchSubTree)
        worker->Mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (m_options & (dw_file_size | dw_file_write_date))
        worker->Mask |= IN_CLOSE_WRITE;
    if (m_options & (dw_file_attr | dw_file_security))
        worker->Mask |= IN_ATTRIB;
    if (m_options & dw_file_access_date)
        worker->Mask |= IN_ACCESS;
    worker->Root = WithSlash(m_directory.isEmpty() ? QStringLiteral(".") : m_directory);
    if (!worker->AddWatch(worker->Root, &worker->RootWd)) {
        m_errorText = QStringLiteral("Could not open directory \"%1\"").arg(m_directory);
        return false;
    }
    // Started after the last stop, so the block's generation names this run
    // until the next one.
    const quint64 run = m_thread.Generation();
    m_thread.Start([worker, run] { worker->Run(run); });
    m_worker = std::move(worker);
    return true;
}

void TDirWatch::Stop()
{
    if (!m_worker)
        return;
    // Batches already on their way belong to the run that ends here: the
    // block drops them.
    m_thread.RequestStop();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_worker->StopFd, &one, sizeof one);
    m_thread.Join();
    m_worker.reset();
}

void TDirWatch::Report(const TBatch &batch)
{
    // A handler may stop or restart this watch, or destroy it: the rest of
    // the batch then belongs to nobody.
    const QPointer<TDirWatch> alive(this);
    for (const auto &[action, path] : batch.Changes) {
        if (!alive || m_thread.Superseded(batch.Run))
            return;
        Notify(action, path);
    }
}

void TDirWatch::Change()
{
    if (m_onChange)
        m_onChange();
}

void TDirWatch::Notify(int action, const QString &path)
{
    if (m_onNotify)
        m_onNotify(action, path);
}

int TDirWatch::WatchesInUse()
{
    return g_watchesInUse.load();
}

int TDirWatch::WatchBudget()
{
    const int override = g_budgetOverride.load();
    return override > 0 ? override : DefaultBudget();
}

void TDirWatch::SetWatchBudgetForTests(int budget)
{
    g_budgetOverride = budget;
    g_budgetLogged = false;
}

} // namespace korvane
