/*
 * Runs TMessagePort across real processes: tests start helper children that open ports, then post,
 * send and search from the test process and check the answers, the record files and the sockets
 * left on disk. Each KV_TEST_CHILD body is a separate program run started through
 * test::StartChild, and it reports back by newline-ended text files and its exit code. When the
 * port lives in the test's own thread, that thread must keep processing events or connections to
 * it go unserved, which is why several waiting helpers turn the event loop. Some tests write to
 * the socket by hand to bring about states such as half-sent messages.
 */
#include "platform/MessagePort.h"

#include "platform/MessageWire.h"
#include "platform/SpecialFolders.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;

namespace {

// PortServer gives each of these four numbers its own behaviour and answers other numbers with -1,
// which the send of 0x1234 below relies on.
constexpr quint32 k_Quit = 0x0010;
constexpr quint32 k_Record = 0x3892;
constexpr quint32 k_Sum = 0x391F;
constexpr quint32 k_Slow = 0x5000;

// Polls until the file exists and ends in a newline; on timeout it returns a null string, which
// callers test with isEmpty(). It sleeps without processing events, so a port of the calling
// thread is not served meanwhile.
QString ReadWhenThere(const QString &path, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(file.readAll());
            // The newline is the writer's end mark. A file that exists but lacks it may be half
            // written, so it is opened and read from the start again in the next round.
            if (text.endsWith(QLatin1Char('\n')))
                return text.trimmed();
        }
        QThread::msleep(10);
    }
    return QString();
}

// Creates the file if it is missing and adds one line. Without the closing newline ReadWhenThere
// would run into its timeout.
void Append(const QString &path, const QString &line)
{
    QFile file(path);
    file.open(QIODevice::Append);
    file.write((line + "\n").toUtf8());
}

// Waits for a child while this thread keeps serving its own ports.
int WaitServing(qint64 pid, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // WNOHANG makes waitpid return 0 while the child still runs. A blocking wait could hang
        // for good, because the child may itself be waiting for a port that only this thread can
        // serve.
        if (waitpid(static_cast<pid_t>(pid), &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        QThread::msleep(2);
    }
    // Out of time: the blocking wait after the kill reaps the child so that no zombie stays
    // behind. The result -1 cannot be confused with an exit code, which lies between 0 and 255.
    kill(static_cast<pid_t>(pid), SIGKILL);
    waitpid(static_cast<pid_t>(pid), &status, 0);
    return -1;
}

// Runs the event loop for the whole span, whereas ServeUntil returns as soon as its condition
// holds.
void ServeFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Serves this thread's ports until the condition holds or the time is up.
template <typename Condition> bool ServeUntil(Condition done, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asks once more, so a condition met by the last round of events counts even when the clock
    // has run out. The condition may therefore be called again after it has returned true and must
    // give the same answer.
    return done();
}

// Opens a client connection that says nothing by itself. The caller owns the returned descriptor;
// -1 means the connection failed. The address is copied straight into sun_path, so it must be
// shorter than that field, 108 bytes on Linux.
int ConnectRaw(const QString &address)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed so that the path ends in a NUL, which the memcpy below does not add.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(address);
    memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
    // On a Unix stream socket connect succeeds once the connection is queued, so this also works
    // for a port of this same thread that has not accepted it yet.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Writes to a port of this thread, serving it whenever the socket is full.
bool WriteServing(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // A send that blocked would never return, since the reader is a port on this very thread.
        // MSG_NOSIGNAL turns a connection closed by the port into an error, and so into a false
        // result, instead of a SIGPIPE that ends the test process.
        const ssize_t n =
            send(fd, data.constData() + done, static_cast<size_t>(data.size() - done), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            done += n;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        else
            return false;
    }
    return true;
}

// True once the port has closed its end of the connection.
bool ClosedByPort(int fd, int timeoutMs)
{
    char byte;
    return ServeUntil(
        [&] {
            // A poll with a timeout of 0 only asks. Nothing to read means that the connection is
            // still open, so the loop goes on serving.
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0)
                return false;
            // MSG_PEEK leaves a waiting byte in place, so the check does not eat part of an
            // answer. A result of 0 is the end of the stream.
            const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
            return n == 0 || (n < 0 && errno == ECONNRESET); // reset when it left our bytes unread
        },
        timeoutMs);
}

// All sockets opened by a test, closed at its end.
struct TRawSockets
{
    // May hold -1, because tests add the result of ConnectRaw before they assert on it. A failing
    // ASSERT returns from the test, so the destructor closes the sockets on that path too.
    std::vector<int> Fds;
    ~TRawSockets()
    {
        for (const int fd : Fds)
            if (fd >= 0)
                close(fd);
    }
};

// Processor time used by the whole process, not the time on the wall. Sleeping adds next to
// nothing, so the difference over an interval tells a busy loop from a waiting one.
double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Owns one PortServer process. The constructor returns once the child has written its address or
// the wait has timed out, and the destructor kills and reaps a child that is still held. An m_pid
// of -1 means that the child was already waited for, and the destructor then leaves it alone.
class ServerChild
{
public:
    ServerChild(const QString &className, const QString &title, const QString &folder)
    {
        // Counts within the test process, so two children of the same class get separate files.
        // With a shared name the second would pick up the first one's address.
        static int s_count = 0;
        const QString stem = folder + "/" + className + QString::number(++s_count);
        m_ready = stem + "-ready";
        m_record = stem + "-record";
        // PortServer reads these by position: 0 is the class, 1 the title, 2 the record file and 3
        // the ready file.
        m_pid = test::StartChild("PortServer", {className, title, m_record, m_ready});
        // Stays empty when the child could not listen, since it then ends without writing the
        // file.
        m_address = ReadWhenThere(m_ready);
    }
    ~ServerChild()
    {
        if (m_pid > 0) {
            kill(static_cast<pid_t>(m_pid), SIGKILL);
            test::WaitChild(m_pid);
        }
    }
    QString Address() const { return m_address; }
    QString Record() const { return m_record; }
    qint64 Pid() const { return m_pid; }
    // Meant for a child that was told to quit. Forgetting the pid keeps the destructor from
    // signalling a number that the system may have given to another process.
    int Wait()
    {
        const int code = test::WaitChild(m_pid, 20000);
        m_pid = -1;
        return code;
    }
    // SIGKILL cannot be caught, so the child gets no chance to remove its socket. The stale-socket
    // tests need exactly that, and they still read Address() afterwards.
    void Kill()
    {
        kill(static_cast<pid_t>(m_pid), SIGKILL);
        test::WaitChild(m_pid);
        m_pid = -1;
    }

private:
    QString m_ready, m_record, m_address;
    qint64 m_pid = -1;
};

} // namespace

// A port that records posted messages, sums sent ones, stalls on request and
// ends on k_Quit. Writes its address to the ready file once it listens.
KV_TEST_CHILD(PortServer)
{
    TMessagePort port(args.value(0), args.value(1));
    const QString record = args.value(2);
    QEventLoop loop;
    port.SetHandler([&](const TPortMessage &m) -> qint64 {
        switch (m.Number) {
        case k_Quit:
            // Only tells the loop to end. The handler still returns, and 7 reaches the sender as
            // the answer to its message.
            loop.quit();
            return 7;
        case k_Record:
            // The number is written in hex, so 0x3892 with -5 and 0 gives "post 3892 -5 0 [...]".
            // The text goes in last, so a percent sign and digit in it cannot be taken for the
            // place of a later argument.
            Append(record, QStringLiteral("%1 %2 %3 %4 [%5]")
                               .arg(m.Posted ? "post" : "send")
                               .arg(m.Number, 0, 16)
                               .arg(m.WParam)
                               .arg(m.LParam)
                               .arg(m.Text));
            return 1;
        case k_Sum:
            return m.WParam + m.LParam + m.Text.size();
        case k_Slow:
            // Stalls the whole thread with its event loop, so messages arriving during these 1.5
            // seconds have to wait.
            QThread::msleep(1500);
            return 1;
        }
        return -1;
    });
    if (!port.Listen())
        return 2;
    // Comes after Listen has succeeded, because the parent takes this line as leave to connect.
    Append(args.value(3), port.Address());
    loop.exec();
    return 0;
}

TEST(MessagePort, PostAndSendReachAnotherProcess)
{
    test::ScopedEnvironment env;
    ServerChild server("TfmMain", "Korvane Gathermere", env.Root());
    ASSERT_FALSE(server.Address().isEmpty());
    EXPECT_TRUE(server.Address().startsWith(env.RuntimeDir() + "/korvane/"));

    // The space, quotes, dash and non-ASCII letter would show any loss through quoting or
    // encoding. Below, -5 checks the sign and 1LL << 40 a value too large for 32 bits.
    const QString text = QStringLiteral("/media/ann/My \"Card\" -x \u00e9");
    EXPECT_TRUE(TMessagePort::Post(server.Address(), k_Record, -5, 1LL << 40, text));
    EXPECT_EQ(ReadWhenThere(server.Record()), QStringLiteral("post 3892 -5 %1 [%2]").arg(1LL << 40).arg(text));

    // The handler adds 40 and 2 and the length of "abc", which is 3, to make 45.
    EXPECT_EQ(TMessagePort::Send(server.Address(), k_Sum, 40, 2, "abc"), std::optional<qint64>(45));
    // An optional that holds -1 is a real answer from the handler. A send that failed gives an
    // empty optional, as the last check of this test shows.
    EXPECT_EQ(TMessagePort::Send(server.Address(), 0x1234), std::optional<qint64>(-1));
    EXPECT_EQ(TMessagePort::Send(server.Address(), k_Quit), std::optional<qint64>(7));
    // Has to come before the checks below, since the port is surely gone only once its process has
    // ended.
    EXPECT_EQ(server.Wait(), 0);
    EXPECT_FALSE(QFile::exists(server.Address())) << "a closed port leaves no socket behind";
    EXPECT_FALSE(TMessagePort::Post(server.Address(), k_Record));
    EXPECT_FALSE(TMessagePort::Send(server.Address(), k_Sum).has_value());
}

// A socket address holds 107 bytes; a runtime folder deeper than that (a
// home in a deep checkout, a long user name) must still carry messages.
TEST(MessagePort, APortInARuntimeFolderDeeperThanASocketAddressWorks)
{
    test::ScopedEnvironment env;
    // The two added folder names and their slashes alone take 122 bytes, more than a socket
    // address holds, whatever the length of the runtime folder before them.
    const QString deep = env.RuntimeDir() + "/" + QString(60, QLatin1Char('d')) + "/" + QString(60, QLatin1Char('e'));
    ASSERT_TRUE(QDir().mkpath(deep));
    // Set before the child starts, so that it inherits the folder and FindByClass in this process
    // looks in the same place.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));
    ServerChild server("TfmMain", "Korvane Gathermere", env.Root());
    ASSERT_FALSE(server.Address().isEmpty()) << "the port did not open";
    // Makes sure the case is real: with an address that fitted, the checks below would pass
    // without proving anything.
    ASSERT_GT(QFile::encodeName(server.Address()).size(), 108);

    EXPECT_EQ(TMessagePort::Send(server.Address(), k_Sum, 40, 2, "abc"), std::optional<qint64>(45));
    const QList<TPortInfo> found = TMessagePort::FindByClass("TfmMain");
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().Address, server.Address());
    EXPECT_EQ(TMessagePort::Send(server.Address(), k_Quit), std::optional<qint64>(7));
    EXPECT_EQ(server.Wait(), 0);
    EXPECT_FALSE(QFile::exists(server.Address())) << "a closed port leaves no socket behind";
}

TEST(MessagePort, FindsPortsByClassAndByTitlePrefix)
{
    test::ScopedEnvironment env;
    ServerChild importer("TfmMain", "Korvane Gathermere", env.Root());
    ServerChild browser("TfmBrowser", "Korvane Quillstead - /home/ann", env.Root());
    // Its title differs from the browser's in case, so the exact prefix search finds only the
    // browser while the search that ignores case finds both. It shares the class of the importer,
    // which shows that a search also returns ports of the calling process.
    TMessagePort own("TfmMain", "korvane quillstead (this process)");
    ASSERT_TRUE(own.Listen());

    // Sorted, as these checks do not depend on the order in which ports are found.
    auto addresses = [](const QList<TPortInfo> &ports) {
        QStringList list;
        for (const TPortInfo &p : ports)
            list << p.Address;
        list.sort();
        return list;
    };
    QStringList mains = {importer.Address(), own.Address()};
    mains.sort();
    EXPECT_EQ(addresses(TMessagePort::FindByClass("TfmMain")), mains);
    EXPECT_TRUE(TMessagePort::FindByClass("tfmmain").isEmpty()) << "class names compare exactly";
    EXPECT_EQ(addresses(TMessagePort::FindByTitlePrefix("Korvane Quillstead")), QStringList{browser.Address()});
    QStringList quillsteads = {browser.Address(), own.Address()};
    quillsteads.sort();
    EXPECT_EQ(addresses(TMessagePort::FindByTitlePrefix("KORVANE QUILLSTEAD", Qt::CaseInsensitive)), quillsteads);

    const QList<TPortInfo> found = TMessagePort::FindByClass("TfmBrowser");
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().Pid, browser.Pid());
    EXPECT_EQ(found.first().Title, "Korvane Quillstead - /home/ann");

    // A new title shows in later searches without opening the port again: the importer and this
    // port now both match, which makes 2.
    own.SetTitle("Korvane Gathermere");
    EXPECT_EQ(TMessagePort::FindByTitlePrefix("Korvane Gathermere").size(), 2);
}

TEST(MessagePort, AStaleSocketOfADeadProcessIsIgnoredAndRemoved)
{
    test::ScopedEnvironment env;
    ServerChild dead("TfmMain", "Korvane Gathermere", env.Root());
    ASSERT_FALSE(dead.Address().isEmpty());
    dead.Kill();
    ASSERT_TRUE(QFile::exists(dead.Address())) << "a killed process leaves its socket";
    // Opening a port also clears dead sockets, so the check that the file was left behind has to
    // come before this child starts.
    ServerChild alive("TfmMain", "Korvane Gathermere", env.Root());

    const QList<TPortInfo> found = TMessagePort::FindByClass("TfmMain");
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().Address, alive.Address());
    EXPECT_FALSE(QFile::exists(dead.Address()));
    EXPECT_FALSE(TMessagePort::Send(dead.Address(), k_Sum).has_value());
}

// A program killed by a signal it cannot catch leaves its socket, and one
// killed while opening its port a half-made one; the next port made cleans up
// without anyone having to search.
TEST(MessagePort, OpeningAPortRemovesTheSocketsOfDeadProcesses)
{
    test::ScopedEnvironment env;
    ServerChild alive("TfmMain", "Korvane Quillstead", env.Root());
    ServerChild dead("TfmMain", "Korvane Gathermere", env.Root());
    ASSERT_FALSE(dead.Address().isEmpty());
    // Kill() resets the pid to -1, and the name of the half-made socket below needs the real one.
    const qint64 deadPid = dead.Pid();
    dead.Kill();
    const QString halfMade = SpecialFolders::RuntimeFolder() + QStringLiteral("/%1-7.new").arg(deadPid);
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(halfMade);
        std::memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
        // bind creates the file and close does not remove it, so what remains is a socket on disk
        // that nobody listens on.
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof(addr)), 0);
        close(fd);
    }
    ASSERT_TRUE(QFile::exists(dead.Address()));
    ASSERT_TRUE(QFile::exists(halfMade));

    TMessagePort own("TfmMain", "Korvane Gathermere");
    ASSERT_TRUE(own.Listen());

    EXPECT_FALSE(QFile::exists(dead.Address()));
    EXPECT_FALSE(QFile::exists(halfMade));
    // Shares its class with the dead port, so the cleanup has to go by whether the owner still
    // runs.
    EXPECT_TRUE(QFile::exists(alive.Address()));
    EXPECT_EQ(TMessagePort::Send(alive.Address(), k_Sum, 2, 3), 5);
}

TEST(MessagePort, SendGivesUpAfterItsTimeoutAndPostDoesNotWait)
{
    test::ScopedEnvironment env;
    ServerChild server("TfmMain", "Korvane Gathermere", env.Root());
    QElapsedTimer clock;
    clock.start();
    // The timeout is 200 ms and the stall 1500 ms. The bound of 1400 leaves a slow machine some
    // room, yet a Send that sat out the stall would exceed it.
    EXPECT_FALSE(TMessagePort::Send(server.Address(), k_Slow, 0, 0, {}, 200).has_value());
    EXPECT_LT(clock.elapsed(), 1400);
    clock.restart();
    // The port may still be inside the first stall here, so Post has to return without waiting for
    // the handler.
    EXPECT_TRUE(TMessagePort::Post(server.Address(), k_Slow));
    EXPECT_LT(clock.elapsed(), 1400);
    // The port is busy with both stalls, then answers again.
    EXPECT_EQ(TMessagePort::Send(server.Address(), k_Sum, 1, 1, {}, 10000), std::optional<qint64>(2));
}

TEST(MessagePort, ASendToAPortOfTheCallingThreadIsADirectCall)
{
    test::ScopedEnvironment env;
    TMessagePort port("TfmMain", "Korvane Quillstead");
    int calls = 0;
    port.SetHandler([&](const TPortMessage &m) -> qint64 {
        ++calls;
        return m.WParam * 2;
    });
    ASSERT_TRUE(port.Listen());
    // No event loop has run in this test so far, so a request waiting on the socket could not be
    // served. The answer 42 shows that the handler was called directly.
    EXPECT_EQ(TMessagePort::Send(port.Address(), 1, 21), std::optional<qint64>(42));
    EXPECT_EQ(calls, 1);

    // A posted message waits for the event loop, as a queued message would.
    EXPECT_TRUE(TMessagePort::Post(port.Address(), 1, 5));
    EXPECT_EQ(calls, 1);
    QElapsedTimer clock;
    clock.start();
    while (calls < 2 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(calls, 2);
}

TEST(MessagePort, GarbageOnTheSocketIsDroppedAndThePortKeepsWorking)
{
    test::ScopedEnvironment env;
    ServerChild server("TfmMain", "Korvane Gathermere", env.Root());
    // Five bytes are fewer than a header, while the other two fill one with wrong bytes. None
    // starts with the "KVMP" mark.
    for (const QByteArray &junk : {QByteArray("hello"), QByteArray(64, '\xff'), QByteArray(32, '\0')}) {
        const int fd = ConnectRaw(server.Address());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, junk.constData(), static_cast<size_t>(junk.size())), junk.size());
        close(fd);
    }
    EXPECT_EQ(TMessagePort::Send(server.Address(), k_Sum, 2, 3), std::optional<qint64>(5));
}

// Runs as another user and speaks the port's wire format by hand (the
// library's own client would refuse to talk to a port of another user).
KV_TEST_CHILD(SendAsNobody)
{
    // The group goes first, because a process that has given up root with setuid may no longer
    // change its group.
    if (setgid(65534) != 0 || setuid(65534) != 0)
        return 3;
    const QByteArray native = QFile::encodeName(args.value(0));
    // Tries both kinds, since a refused message of one kind says nothing about the other.
    for (const char kind : {'\0', '\1'}) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0)
            return 4; // the test opened the way; the kernel must let us in
        // A full header whose text length is 0, so the message is complete and silence cannot mean
        // that the port is waiting for more bytes.
        QByteArray frame(32, '\0');
        memcpy(frame.data(), "KVMP", 4);
        frame[4] = kind;
        // The message number goes low byte first: 0x1F and then 0x39 make 0x391F, which is k_Sum.
        frame[8] = static_cast<char>(0x1F);
        frame[9] = static_cast<char>(0x39);
        if (write(fd, frame.constData(), 32) != 32)
            return 5;
        char answer[8];
        timeval tv{3, 0};
        // Ends the read after 3 seconds if the port neither answers nor closes. A timeout, a
        // closed connection and an error all leave n at 0 or below, which counts as no answer.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        const ssize_t n = read(fd, answer, sizeof(answer));
        close(fd);
        if (n > 0)
            return 1; // answered
    }
    // Neither kind was answered. The codes 3, 4 and 5 mark a failed setup step, so that it is not
    // taken for a refusal.
    return 0;
}

// Runs as another user and opens a port in a folder the test shares with it.
KV_TEST_CHILD(ServeAsNobody)
{
    if (setgid(65534) != 0 || setuid(65534) != 0)
        return 3;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(args.value(0)));
    TMessagePort port("TfmMain", "Korvane Gathermere");
    port.SetHandler([&](const TPortMessage &) -> qint64 {
        // A message that got through would add a second line to the record file, and the parent's
        // last comparison would then fail.
        Append(args.value(1), "reached");
        return 1;
    });
    if (!port.Listen())
        return 2;
    Append(args.value(1), port.Address());
    QEventLoop loop;
    // Ends by itself after 3 seconds, since the test expects that no message reaches this port and
    // so none could tell it to stop.
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    return 0;
}

TEST(MessagePort, MessagesFromAnotherUserAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child as another user";
    test::ScopedEnvironment env;
    TMessagePort port("TfmMain", "Korvane Quillstead");
    int calls = 0;
    port.SetHandler([&](const TPortMessage &) -> qint64 {
        ++calls;
        return 99;
    });
    ASSERT_TRUE(port.Listen());
    // Open the way on purpose, so that only the port's own check stands.
    for (const QString &dir : {env.RuntimeDir() + "/korvane", env.RuntimeDir(), env.Root(), test::EnvironmentRoot()})
        chmod(QFile::encodeName(dir).constData(), 0755);
    // Connecting to a Unix socket on Linux needs write permission on the socket file as well as
    // search permission on the folders above it.
    chmod(QFile::encodeName(port.Address()).constData(), 0777);

    const qint64 pid = test::StartChild("SendAsNobody", {port.Address()});
    // The port under test belongs to this thread, so the wait has to process events for the port
    // to deal with the child at all.
    EXPECT_EQ(WaitServing(pid), 0);
    // The exit code only shows that no answer came back. The counter also catches a handler that
    // ran without its result being sent.
    EXPECT_EQ(calls, 0);
}

TEST(MessagePort, APortOfAnotherUserIsNotUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child as another user";
    test::ScopedEnvironment env;
    // The other user's own private runtime folder, reachable by that user.
    const QString shared = test::MakeTempFolder("shared");
    QDir().mkpath(shared + "/korvane");
    // Walks up to just below the root so that the other user can pass through each parent. Only
    // the shared folder itself gets 0777, because the child creates its record file there.
    for (QString dir = shared; dir != "/"; dir = QFileInfo(dir).path())
        chmod(QFile::encodeName(dir).constData(), dir == shared ? 0777 : 0755);
    // This is the user id that ServeAsNobody switches to, so the child can put its socket in a
    // folder that is closed to other users.
    ASSERT_EQ(chown(QFile::encodeName(shared + "/korvane").constData(), 65534, 65534), 0);
    ASSERT_EQ(chmod(QFile::encodeName(shared + "/korvane").constData(), 0700), 0);
    const QString record = shared + "/record";
    const qint64 pid = test::StartChild("ServeAsNobody", {shared, record});
    const QString served = ReadWhenThere(record);
    ASSERT_FALSE(served.isEmpty());
    // Someone managed to put the socket into our folder.
    const QString address = SpecialFolders::RuntimeFolder() + "/" + QFileInfo(served).fileName();
    // A rename keeps the owner, and the child goes on listening, so a connection to the new path
    // would still reach its port. The refusals below must therefore come from a check on the
    // port's user.
    ASSERT_EQ(::rename(QFile::encodeName(served).constData(), QFile::encodeName(address).constData()), 0);

    EXPECT_FALSE(TMessagePort::Send(address, k_Sum, 1, 2, {}, 1000).has_value());
    EXPECT_FALSE(TMessagePort::Post(address, k_Sum));
    EXPECT_TRUE(TMessagePort::FindByClass("TfmMain").isEmpty());
    EXPECT_TRUE(QFile::exists(address)) << "another user's socket is not ours to remove";
    // Lets the child finish serving first, so that even a message handled late would be in the
    // record when it is compared.
    test::WaitChild(pid);
    EXPECT_EQ(ReadWhenThere(record, 100), served) << "the foreign port was never reached";
}

// A port that answers a first message, then uses up its process's file
// handles while a second peer waits to be accepted. Exit codes: 10 when the
// port kept the process busy, 11 when it did not answer once handles were
// free again.
KV_TEST_CHILD(PortOutOfHandles)
{
    TMessagePort port("TfmMain", "Korvane Gathermere");
    int answered = 0;
    port.SetHandler([&](const TPortMessage &m) -> qint64 {
        ++answered;
        return m.WParam + m.LParam;
    });
    if (!port.Listen())
        return 2;
    Append(args.value(0), port.Address());
    // The parent's first Send sets this going; if it does not arrive within the default 10
    // seconds, the child ends with 5.
    if (!ServeUntil([&] { return answered == 1; }))
        return 5;
    {
        // The undefined-behaviour checker opens a pipe the first time it
        // meets an object's type; let it meet the ones the paused port uses
        // while there are handles.
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        QSocketNotifier probe(fd, QSocketNotifier::Read);
        probe.setEnabled(false);
        probe.setEnabled(probe.isEnabled());
        ServeFor(1);
        close(fd);
    }

    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Lowers only the soft limit, to 256 at most, so that the loop below uses up the handles after
    // few opens.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;
    std::vector<int> held;
    // Ends at the first open that fails, and errno is read right after it. EMFILE means this
    // process's own limit was hit; another error would be a different shortage. Three handles are
    // the least that can be lent out below.
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        held.push_back(fd);
    if (errno != EMFILE || held.size() < 3)
        return 4;
    // Writing the note (and the checker's pipe) takes handles, lent and taken back.
    for (int i = 0; i < 3; ++i) {
        close(held.back());
        held.pop_back();
    }
    // The parent holds back its second Send until it has read this line.
    Append(args.value(1), QStringLiteral("full"));
    for (int i = 0; i < 3; ++i)
        held.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));

    ServeFor(300); // the peer connects meanwhile
    // A connection that cannot be accepted keeps the listening socket readable, so a port that
    // kept watching it would be woken again and again. Time is taken only after the first 300 ms,
    // which leaves the peer's arrival out of the measurement.
    const double before = CpuSeconds();
    ServeFor(1500);
    const double spent = CpuSeconds() - before;
    for (const int fd : held)
        close(fd);
    // Runs before the verdict, so that the parent's second Send can be answered even when the
    // child is about to report 10.
    ServeUntil([&] { return answered == 2; });
    // 0.15 seconds is a tenth of the 1.5 second window, while a loop that spun on one core would
    // use nearly all of it.
    if (spent > 0.15)
        return 10;
    return answered == 2 ? 0 : 11;
}

TEST(MessagePort, OutOfFileHandlesThePortWaitsInsteadOfSpinningAndServesAgain)
{
    test::ScopedEnvironment env;
    const QString ready = env.Root() + "/out-of-handles-ready";
    const QString full = env.Root() + "/out-of-handles-full";
    const qint64 pid = test::StartChild("PortOutOfHandles", {ready, full});
    const QString address = ReadWhenThere(ready);
    ASSERT_FALSE(address.isEmpty());
    EXPECT_EQ(TMessagePort::Send(address, k_Sum, 1, 1, {}, 20000), std::optional<qint64>(2));
    EXPECT_EQ(ReadWhenThere(full), "full");
    // The timeout has to outlast the 1.8 seconds that the child spends without handles and the
    // time the port takes to resume.
    EXPECT_EQ(TMessagePort::Send(address, k_Sum, 2, 3, {}, 20000), std::optional<qint64>(5));
    EXPECT_EQ(test::WaitChild(pid, 30000), 0) << "10: the port spun while out of handles; 11: it never answered";
}

TEST(MessagePort, BeyondTheConnectionCapTheOldestConnectionIsDropped)
{
    test::ScopedEnvironment env;
    TMessagePort port("TfmMain", "Korvane Quillstead");
    int calls = 0;
    port.SetHandler([&](const TPortMessage &) -> qint64 { return ++calls; });
    ASSERT_TRUE(port.Listen());

    // Peers that connect and say nothing, one more than the port keeps.
    TRawSockets idle;
    for (int i = 0; i <= TMessagePort::k_MaxConnections; ++i) {
        idle.Fds.push_back(ConnectRaw(port.Address()));
        ASSERT_GE(idle.Fds.back(), 0);
        // Lets the port accept each peer before the next one connects, which settles which
        // connection is the oldest.
        ServeFor(1);
    }
    EXPECT_TRUE(ClosedByPort(idle.Fds[0], 3000)) << "closed long before the idle timeout";
    // The second oldest and the newest peer stay open, so the cap removes from the old end and no
    // more than needed.
    EXPECT_FALSE(ClosedByPort(idle.Fds[1], 100));
    EXPECT_FALSE(ClosedByPort(idle.Fds.back(), 100));

    EXPECT_TRUE(TMessagePort::Post(port.Address(), k_Record));
    EXPECT_TRUE(ServeUntil([&] { return calls == 1; }));
}

TEST(MessagePort, BytesWaitingOnOpenConnectionsAreCapped)
{
    using namespace MessageWire;
    test::ScopedEnvironment env;
    TMessagePort port("TfmMain", "Korvane Quillstead");
    port.SetHandler([&](const TPortMessage &m) -> qint64 { return m.Text.size(); });
    ASSERT_TRUE(port.Listen());

    // Each peer sends the longest text but its last byte.
    const QByteArray frame = EncodeMessage({TKind::Send, k_Sum, 0, 0, QByteArray(k_MaxTextBytes, 'x')});
    // One byte short, so the port can neither handle the message nor let go of its bytes, and they
    // count towards the cap.
    const QByteArray partial = frame.chopped(1);
    // The smallest number of peers whose bytes together pass the cap. With a cap of 100 and 30
    // bytes each it would be 100 / 30 + 1 = 4 peers with 120 bytes.
    const qsizetype peers = TMessagePort::k_MaxBufferedBytes / partial.size() + 1;
    TRawSockets waiting;
    for (qsizetype i = 0; i < peers; ++i) {
        waiting.Fds.push_back(ConnectRaw(port.Address()));
        ASSERT_GE(waiting.Fds.back(), 0);
        ASSERT_TRUE(WriteServing(waiting.Fds.back(), partial));
    }
    EXPECT_TRUE(ClosedByPort(waiting.Fds[0], 3000)) << "closed long before the idle timeout";
    // Without the first peer the rest fit under the cap again, so the second must not be dropped.
    EXPECT_FALSE(ClosedByPort(waiting.Fds[1], 100));

    // The newest peer finishes its message and is answered.
    const int last = waiting.Fds.back();
    ASSERT_TRUE(WriteServing(last, frame.right(1)));
    QByteArray answer;
    // A stream may deliver the answer in pieces, so bytes are gathered until k_AnswerSize of them
    // are there.
    ASSERT_TRUE(ServeUntil([&] {
        char bytes[8];
        const ssize_t n = recv(last, bytes, sizeof(bytes), MSG_DONTWAIT);
        if (n > 0)
            answer.append(bytes, n);
        return answer.size() >= k_AnswerSize;
    }));
    // The handler returns the length of the text, so this value shows that the text arrived whole
    // although its last byte came separately.
    EXPECT_EQ(DecodeAnswer(answer).Value, std::optional<qint64>(k_MaxTextBytes));
}
