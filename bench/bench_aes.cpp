// Times encrypting a large file into a safe file with the AES method and
// restoring it, beside `openssl enc -aes-256-ecb` on the same file in the same
// folder, and prints our time over theirs:
//   BENCH aes_encrypt_vs_openssl <ratio> x
//   BENCH aes_decrypt_vs_openssl <ratio> x
// Usage: bench_aes <megabytes> [folder]
#include "safes/EncHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace korvane;

namespace {

// The best round counts, since other load on the machine can only lengthen a run.
constexpr int k_Rounds = 3;

bool MakeFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A fixed seed writes the same bytes in each round, so the rounds can be compared.
    std::mt19937_64 random(12345);
    QByteArray chunk(1 << 20, '\0');
    for (qint64 done = 0; done < bytes; done += chunk.size()) {
        auto *words = reinterpret_cast<quint64 *>(chunk.data());
        for (int i = 0; i < chunk.size() / 8; ++i)
            words[i] = random();
        // The last chunk is cut to what is left: 2.5 MiB would be written as 1, 1 and 0.5 MiB.
        const qint64 n = std::min<qint64>(chunk.size(), bytes - done);
        if (file.write(chunk.constData(), n) != n)
            return false;
    }
    // Buffered bytes are pushed out here, so a failed write shows in the result and not in a later
    // step.
    return file.flush();
}

// Seconds for one run of openssl, or -1 when it fails.
double RunOpenssl(const QString &openssl, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(openssl, args);
    // The -1 waits without a time limit; the default would give up on a large file after 30
    // seconds. A program that did not start also ends up here. The time includes starting the
    // process.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "openssl failed: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and so leads to the usage message.
    const qint64 megabytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 200;
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (megabytes <= 0 || openssl.isEmpty()) {
        std::fprintf(stderr, "usage: bench_aes <megabytes> [folder]; openssl must be installed\n");
        return 2;
    }
    // The folder argument decides which disk is measured. The directory and what is left in it are
    // removed when temp goes out of scope, on the early returns as well.
    QTemporaryDir temp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/bench_aes-XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/bench_aes-XXXXXX"));
    if (!temp.isValid())
        return 2;
    const QString folder = temp.path();
    const QString plain = folder + QStringLiteral("/photo.jpg");
    const QString password = QStringLiteral("bench password");
    // A whole number of blocks, so that openssl can run without padding as ECB over blocks.
    const qint64 bytes = megabytes * 1024 * 1024;

    // Start values far above a real time, so the first round replaces them.
    double oursEnc = 1e9, oursDec = 1e9, theirsEnc = 1e9, theirsDec = 1e9;
    // The -K option takes the key itself in hex: 64 digits give the 32 bytes of AES-256, with no
    // derivation from a password.
    const QString key = QStringLiteral("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
    for (int round = 0; round < k_Rounds; ++round) {
        // Made anew because each round removes the plain file at its end. openssl reads it first,
        // before the helper works on the same path.
        if (!MakeFile(plain, bytes))
            return 1;
        const double enc = RunOpenssl(
            openssl, {"enc", "-aes-256-ecb", "-nopad", "-K", key, "-in", plain, "-out", folder + "/openssl.enc"});
        const double dec = RunOpenssl(openssl, {"enc", "-d", "-aes-256-ecb", "-nopad", "-K", key, "-in",
                                                folder + "/openssl.enc", "-out", folder + "/openssl.out"});
        if (enc < 0 || dec < 0)
            return 1;
        theirsEnc = std::min(theirsEnc, enc);
        theirsDec = std::min(theirsDec, dec);
        // Removed before our side starts, so its files do not share the disk with two more copies.
        QFile::remove(folder + "/openssl.enc");
        QFile::remove(folder + "/openssl.out");

        TEncHelper helper;
        QElapsedTimer timer;
        timer.start();
        const QString safe = helper.EncryptFile(plain, 2, password, QString(), false);
        // The time is read before the result is checked, which keeps the checks out of the
        // measurement.
        const double ourEnc = timer.nsecsElapsed() / 1e9;
        if (safe.isEmpty()) {
            std::fprintf(stderr, "encrypting failed: %s\n", qPrintable(helper.LastError()));
            return 1;
        }
        timer.restart();
        const bool restored = helper.DecryptAndRemove(safe, plain, password);
        const double ourDec = timer.nsecsElapsed() / 1e9;
        // Besides the helper's own answer only the restored size is compared, not the contents.
        if (!restored || QFileInfo(plain).size() != bytes) {
            std::fprintf(stderr, "decrypting failed: %s\n", qPrintable(helper.LastError()));
            return 1;
        }
        oursEnc = std::min(oursEnc, ourEnc);
        oursDec = std::min(oursDec, ourDec);
        QFile::remove(plain);
    }
    std::printf("# %lld MB, best of %d: ours %.3f s / %.3f s, openssl %.3f s / %.3f s (encrypt / decrypt)\n",
                static_cast<long long>(megabytes), k_Rounds, oursEnc, oursDec, theirsEnc, theirsDec);
    // Time over time, so smaller is better: 0.60 s against 0.50 s prints 1.20.
    std::printf("BENCH aes_encrypt_vs_openssl %.2f x\n", oursEnc / theirsEnc);
    std::printf("BENCH aes_decrypt_vs_openssl %.2f x\n", oursDec / theirsDec);
    return 0;
}
