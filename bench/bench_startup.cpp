// The main program's start-up with a large catalogue, beside the smallest
// window program of the toolkit: the time from starting the process to the
// first picture its window puts on the screen, measured from outside for
// both in the same way on the same X display. The first paint is the first
// damage the X server reports on a mapped top-level window of the process,
// so neither program is asked to say when it is ready.
//
// Runs under an X server (bench/startup.sh starts a virtual one). Reads
// KV_BENCH_QUICK; the catalogue lives in a temporary home that the main
// program is started with.
#include "BenchCatalogue.h"
#include "BenchSupport.h"
#include "database/DM.h"
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

using namespace korvane;
using namespace korvane::bench;

namespace {

constexpr int k_StartTimeoutMs = 120000;

template <typename T> using TReply = std::unique_ptr<T, decltype(&std::free)>;

class TDisplay
{
public:
    TDisplay() : m_connection(xcb_connect(nullptr, nullptr), &xcb_disconnect) {}

    bool Open()
    {
        if (xcb_connection_has_error(m_connection.get()))
            return Fail("cannot connect to the X display");
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(Connection(), &xcb_damage_id);
        if (!damage || !damage->present)
            return Fail("the X server has no damage extension");
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        TReply<xcb_damage_query_version_reply_t> version(
            xcb_damage_query_version_reply(Connection(), xcb_damage_query_version(Connection(), 1, 1), nullptr),
            &std::free);
        if (!version)
            return Fail("the damage extension does not answer");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(Connection(), m_root, XCB_CW_EVENT_MASK, &mask);
        m_pidAtom = Atom("_NET_WM_PID");
        m_protocols = Atom("WM_PROTOCOLS");
        m_deleteWindow = Atom("WM_DELETE_WINDOW");
        xcb_flush(Connection());
        return true;
    }

    // Milliseconds from starting the program to its first paint; nothing when
    // it did not paint in time. The program is asked to close afterwards.
    std::optional<double> TimeToFirstPaint(const QString &program, const QProcessEnvironment &env)
    {
        Drain();
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        const auto start = Clock::now();
        process.start(program, {});
        if (!process.waitForStarted(10000)) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
            return std::nullopt;
        }
        const std::optional<xcb_window_t> painted = WaitForPaint(static_cast<uint32_t>(process.processId()), process);
        std::optional<double> elapsed;
        if (painted)
            elapsed = Ms(Clock::now() - start);
        Close(process, painted);
        return elapsed;
    }

private:
    xcb_connection_t *Connection() const { return m_connection.get(); }

    static bool Fail(const char *why)
    {
        std::fprintf(stderr, "%s\n", why);
        return false;
    }

    xcb_atom_t Atom(const char *name)
    {
        TReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(Connection(),
                                  xcb_intern_atom(Connection(), 0, static_cast<uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    uint32_t WindowPid(xcb_window_t window)
    {
        TReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(
                Connection(), xcb_get_property(Connection(), 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
            &std::free);
        if (!reply || xcb_get_property_value_length(reply.get()) < 4)
            return 0;
        return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    }

    void Drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(Connection()))
            std::free(event);
    }

    // Every new top-level window gets a damage watch at once, before its
    // program can map it and draw; the first damage on a mapped window of
    // the process is its first paint.
    std::optional<xcb_window_t> WaitForPaint(uint32_t pid, QProcess &process)
    {
        std::set<xcb_window_t> mapped;
        std::vector<xcb_damage_damage_t> damages;
        const auto start = Clock::now();
        std::optional<xcb_window_t> painted;
        while (!painted && Ms(Clock::now() - start) < k_StartTimeoutMs) {
            pollfd fd{xcb_get_file_descriptor(Connection()), POLLIN, 0};
            poll(&fd, 1, 20);
            while (xcb_generic_event_t *event = xcb_poll_for_event(Connection())) {
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
                    const xcb_damage_damage_t damage = xcb_generate_id(Connection());
                    xcb_damage_create(Connection(), damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    damages.push_back(damage);
                    xcb_flush(Connection());
                } else if (type == XCB_MAP_NOTIFY) {
                    mapped.insert(reinterpret_cast<xcb_map_notify_event_t *>(event)->window);
                } else if (type == m_damageEvent) {
                    const xcb_window_t window = reinterpret_cast<xcb_damage_notify_event_t *>(event)->drawable;
                    if (!painted && mapped.count(window) && WindowPid(window) == pid)
                        painted = window;
                }
                std::free(event);
            }
            if (!painted && process.state() == QProcess::NotRunning) {
                std::fprintf(stderr, "the program ended before it painted (exit code %d)\n", process.exitCode());
                break;
            }
        }
        for (xcb_damage_damage_t damage : damages)
            xcb_damage_destroy(Connection(), damage);
        xcb_flush(Connection());
        return painted;
    }

    // As a window manager closes a window; a program that does not end is killed.
    void Close(QProcess &process, std::optional<xcb_window_t> window)
    {
        if (window) {
            xcb_client_message_event_t message = {};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = *window;
            message.type = m_protocols;
            message.data.data32[0] = m_deleteWindow;
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(Connection(), 0, *window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
            xcb_flush(Connection());
        }
        if (!process.waitForFinished(60000)) {
            std::fprintf(stderr, "%s did not end on a close request; killed\n", qPrintable(process.program()));
            process.kill();
            process.waitForFinished(10000);
        }
        Drain();
    }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_connection;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
    xcb_atom_t m_pidAtom = 0;
    xcb_atom_t m_protocols = 0;
    xcb_atom_t m_deleteWindow = 0;
};

// A home of its own with a catalogue of `rows` pictures where the main
// program looks for it; the environment to start the programs with, or
// nothing when the catalogue cannot be written.
std::optional<QProcessEnvironment> PrepareHome(const QString &root, int rows)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const std::pair<const char *, const char *> folders[] = {{"HOME", "home"},
                                                             {"XDG_CONFIG_HOME", "config"},
                                                             {"XDG_DATA_HOME", "data"},
                                                             {"XDG_CACHE_HOME", "cache"},
                                                             {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto &[variable, name] : folders) {
        const QString folder = root + "/" + name;
        QDir().mkpath(folder);
        env.insert(QString::fromLatin1(variable), folder);
        // The catalogue's place is found the way the program finds it.
        qputenv(variable, QFile::encodeName(folder));
    }
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString common = SpecialFolders::CommonFolder();
    if (common.isEmpty()) {
        std::fprintf(stderr, "no common folder in the temporary home\n");
        return std::nullopt;
    }
    TDbConnection connection;
    if (!OpenNewCatalogue(common + "/" + TDM::k_CatalogueFileName, connection))
        return std::nullopt;
    TDataBaseHelper helper(&connection);
    if (!FillCatalogue(helper, rows))
        return std::nullopt;
    return env;
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = qEnvironmentVariableIntValue("KV_BENCH_QUICK") == 1;
    const int rows = 100000;
    const int rounds = quick ? 7 : 15;
    const QString bin = QCoreApplication::applicationDirPath();
    const QString main = bin + "/Quillstead", hello = bin + "/bench_hello_window";

    // Beside the large catalogue, an empty one shows what of the start-up
    // the catalogue's size costs.
    QTemporaryDir large, empty;
    if (!large.isValid() || !empty.isValid())
        return 1;
    const std::optional<QProcessEnvironment> largeEnv = PrepareHome(large.path(), rows);
    const std::optional<QProcessEnvironment> emptyEnv = PrepareHome(empty.path(), 0);
    if (!largeEnv || !emptyEnv)
        return 1;
    TDisplay display;
    if (!display.Open())
        return 1;

    // One start of each first: the main program's first start stores its
    // settings, and all of them fill the file cache.
    std::vector<double> mainTimes, emptyTimes, helloTimes, ratios;
    for (int round = -1; round < rounds; ++round) {
        const std::optional<double> a = display.TimeToFirstPaint(main, *largeEnv);
        const std::optional<double> b = display.TimeToFirstPaint(hello, *largeEnv);
        const std::optional<double> c = display.TimeToFirstPaint(main, *emptyEnv);
        if (!a || !b || !c) {
            std::fprintf(stderr, "%s did not paint its window\n", b ? "the main program" : "the hello program");
            return 1;
        }
        if (round >= 0) {
            mainTimes.push_back(*a);
            helloTimes.push_back(*b);
            emptyTimes.push_back(*c);
            // Each round's two starts ran back to back: their ratio does not
            // move when the machine's speed drifts between rounds.
            ratios.push_back(*a / *b);
        }
    }
    const double mainMs = Median(mainTimes), helloMs = Median(helloTimes), emptyMs = Median(emptyTimes);
    std::printf("# first paint, medians of %d rounds (the figure is the median of each round's own ratio): main "
                "program %.1f ms with %d catalogue rows, %.1f ms with "
                "none; hello window %.1f ms\n",
                rounds, mainMs, rows, emptyMs, helloMs);
    std::printf("BENCH startup_vs_hello %.2f x\n", Median(ratios));
    return 0;
}
