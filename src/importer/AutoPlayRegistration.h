#pragma once

#include <QByteArray>
#include <QString>

namespace korvane {

// The importer as this user's handler of camera cards: a desktop entry in
// "$XDG_DATA_HOME/applications" for the card content type
// "x-content/image-dcf" and the default choice for it in
// "$XDG_CONFIG_HOME/mimeapps.list". Every file is per user and replaced
// atomically, and a failure to write is answered, so the options never show
// the handler as registered when it is not.
class TAutoPlayRegistration
{
public:
    static const QString k_EntryName;   // "Gathermere.AutoplayHandler.desktop"
    static const QString k_ContentType; // "x-content/image-dcf"

    static QString EntryPath();
    static QString MimeAppsPath();

    // The entry that runs the program with the card's folder as its only
    // argument; actionText names the verb the desktop offers.
    static QByteArray EntryText(const QString &program, const QString &actionText);

    // Register writes the entry and makes it the default; remove deletes the
    // entry and its association (a default naming it is left, as the desktop
    // ignores a default whose entry is gone). False with the cause in Error().
    bool RegisterAutoPlay(bool doRegister, const QString &program, const QString &actionText);

    QString Error() const { return m_error; }

private:
    bool Register(const QString &program, const QString &actionText);
    bool Remove();
    bool Fail(const QString &error);

    QString m_error;
};

} // namespace korvane
