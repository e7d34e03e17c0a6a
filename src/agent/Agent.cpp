#include "agent/Agent.h"

#include "agent/Log.h"
#include "platform/AtomicFile.h"
#include "platform/DesktopEntry.h"
#include "platform/IniFile.h"
#include "platform/ProcessStart.h"
#include "platform/RegistryStore.h"
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace korvane {

namespace {

const QString k_ImporterKey = QStringLiteral("\\SOFTWARE\\Korvane\\Quillstead\\ImporterPath");

// Exit code of a start that cannot open its message port, the agent's only
// way to be found and closed.
constexpr int k_NoPortExitCode = 255;

QString CanonicalOrClean(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

TAgent::TAgent(QObject *parent) : QObject(parent), m_lock(QString::fromUtf8(AgentTitle)) {}

TAgent::~TAgent() = default;

QString TAgent::GetCommonFolder()
{
    return SpecialFolders::CommonFolder();
}

void TAgent::ReadImporterPath()
{
    m_importerPath.clear();
    m_enabled = true;
    try {
        TRegistry registry;
        if (!registry.OpenKey(k_ImporterKey, true))
            return;
        m_importerPath = registry.ReadString(QString());
        if (registry.GetDataType(QStringLiteral("Enabled")) == TRegistry::rdInteger)
            m_enabled = registry.ReadInteger(QStringLiteral("Enabled")) != 0;
        else
            m_enabled = registry.ReadString(QStringLiteral("Enabled")) != QLatin1String("0");
    } catch (const ERegistryException &error) {
        qCWarning(lcAgent, "agent: importer settings: %s", error.what());
    }
}

QString TAgent::AutoStartEntryPath()
{
    return SpecialFolders::ConfigHome() + QStringLiteral("/autostart/Spindrel.desktop");
}

QString TAgent::AutoStartProgram()
{
    // The copy in the common folder, by its absolute path: a bare name would
    // be looked up in PATH at logon, and the importer's folder may be unknown
    // (no importer path yet) or gone since. The copy is the instance that
    // stays, and it is there whenever this entry is written.
    const QString common = GetCommonFolder();
    const QString name = QFileInfo(SpecialFolders::ProgramPath()).fileName();
    return QFileInfo(common + QLatin1Char('/') + name).absoluteFilePath();
}

QString TAgent::QuoteExecArgument(const QString &argument)
{
    return DesktopEntry::QuoteExecArgument(argument);
}

QByteArray TAgent::AutoStartEntryText(const QString &program)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + DesktopEntry::EscapeString(QString::fromUtf8(AgentTitle)) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + QuoteExecArgument(program) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("NoDisplay=true\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

void TAgent::SetAutoRun(bool on)
{
    const QString path = AutoStartEntryPath();
    if (!on) {
        if (QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcAgent, "agent: cannot remove %s", qPrintable(path));
        return;
    }
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray text = AutoStartEntryText(AutoStartProgram());
    TAtomicFile file;
    if (!file.Create(path, 0644) || !file.Write(text) || !file.Commit(TPublishMode::Replace, text.size()))
        qCWarning(lcAgent, "agent: cannot write %s: %s", qPrintable(path), qPrintable(file.ErrorString()));
}

bool TAgent::HandOverToCommonCopy()
{
    const QString self = SpecialFolders::ProgramPath();
    const QString common = GetCommonFolder();
    if (self.isEmpty() || common.isEmpty()) {
        qCWarning(lcAgent, "agent: no program path or common folder");
        return false;
    }
    const QString target = common + QLatin1Char('/') + QFileInfo(self).fileName();
    // Copied under a temporary name and renamed over the old copy: the old
    // file may still be mapped by an agent that is just ending, and a reader
    // never sees half a program.
    QFile in(self);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcAgent, "agent: cannot read %s: %s", qPrintable(self), qPrintable(in.errorString()));
        return false;
    }
    struct stat st
    {
    };
    const mode_t mode = (::fstat(in.handle(), &st) == 0 ? st.st_mode & 07777 : 0700) | S_IRUSR | S_IXUSR;
    TAtomicFile copy;
    if (!copy.Create(target, mode)) {
        qCWarning(lcAgent, "agent: %s", qPrintable(copy.ErrorString()));
        return false;
    }
    qint64 size = 0;
    for (QByteArray chunk; !(chunk = in.read(1 << 20)).isEmpty(); size += chunk.size()) {
        if (!copy.Write(chunk)) {
            qCWarning(lcAgent, "agent: cannot copy %s to %s", qPrintable(self), qPrintable(target));
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError || !copy.Commit(TPublishMode::Replace, size)) {
        qCWarning(lcAgent, "agent: cannot replace %s: %s", qPrintable(target), qPrintable(copy.ErrorString()));
        return false;
    }
    // Free the lock before the copy starts, so that it can take it.
    m_lock.Release();
    if (!ProcessStart::StartDetached(target, {}, common))
        qCWarning(lcAgent, "agent: cannot start %s", qPrintable(target));
    return true;
}

int TAgent::AgentMain(const QStringList &args)
{
    ReadImporterPath();
    if (args.contains(QStringLiteral("UNREG")))
        SetAutoRun(false);

    if (!m_lock.TryAcquire()) {
        if (!m_lock.AlreadyExisted()) {
            qCWarning(lcAgent, "agent: cannot take the single-instance lock");
            return 0;
        }
        if (args.contains(QStringLiteral("CLOSE"))) {
            const QList<TPortInfo> running = TMessagePort::FindByClass(QString::fromUtf8(AgentTitle));
            if (!running.isEmpty())
                TMessagePort::Send(running.first().Address, k_AgentCloseMessage);
        }
        return 0;
    }
    if (args.contains(QStringLiteral("CLOSE")))
        return 0;

    // Paths are compared resolved: the running program's path comes from the
    // kernel with every link resolved, and a common folder reached through a
    // link would otherwise hand over to itself for ever.
    if (CanonicalOrClean(SpecialFolders::ProgramFolder()) != CanonicalOrClean(GetCommonFolder())) {
        HandOverToCommonCopy();
        return 0;
    }

    const TIniFile settings(GetCommonFolder() + QStringLiteral("/importer.ini"));
    if (!settings.ReadBool(QStringLiteral("MAIN"), QStringLiteral("CB_AUTORUN"), true)) {
        SetAutoRun(false);
        return 0;
    }
    SetAutoRun(true);

    m_port = std::make_unique<TMessagePort>(QString::fromUtf8(AgentTitle), QString::fromUtf8(AgentPortTitle));
    m_port->SetHandler([this](const TPortMessage &message) { return PortMessage(message); });
    if (!m_port->Listen())
        return k_NoPortExitCode;

    m_watcher = std::make_unique<TMountWatcher>();
    m_watcher->SetCallback([this](const TMountChange &change) { AgentDeviceChange(change); });
    if (!m_watcher->Start())
        qCWarning(lcAgent, "agent: cannot watch the mount table %s; no volume will be noticed",
                  qPrintable(m_watcher->Path()));

    const int code = QCoreApplication::exec();
    m_watcher.reset();
    m_port.reset();
    return code;
}

qint64 TAgent::PortMessage(const TPortMessage &message)
{
    if (message.Number == k_AgentCloseMessage)
        QCoreApplication::exit(0);
    return 0;
}

bool TAgent::AgentDeviceChange(const TMountChange &change)
{
    const TMountEntry &volume = change.Entry;
    if (change.Kind != TMountChange::Arrived || volume.IsNetwork || volume.IsDisc || !m_enabled)
        return false;
    // A program and its argument list: the mount point reaches the importer
    // as one argument whatever characters it holds.
    qint64 pid = 0;
    if (!ProcessStart::StartDetached(m_importerPath, {volume.MountPoint}, volume.MountPoint, &pid)) {
        qCWarning(lcAgent, "agent: cannot start the importer \"%s\" on %s", qPrintable(m_importerPath),
                  qPrintable(volume.MountPoint));
        return false;
    }
    return true;
}

} // namespace korvane
