/*
 * Stores settings one per registry key, for a main program and its importer. The getters and
 * setters mostly just name a key and a default; the helpers at the top open the key, read or write
 * its unnamed value and close it. Reading can also write, because ReadNumber and ReadText create
 * what is missing. Thumbnail and tree sizes exist in two sets, and the stored VisPanels value
 * decides which set a call uses.
 */
#include "shared/IniRegistry.h"

#include "platform/RegistryStore.h"
#include "platform/SpecialFolders.h"
#include "shared/MultiLang.h"

namespace korvane {

namespace {

// The trailing backslash lets SettingKey append a name directly; SettingsKey takes it off again.
const QString k_Settings = QStringLiteral("\\SOFTWARE\\Korvane\\Quillstead\\Settings\\");
const QString k_ImporterPathKey = QStringLiteral("\\SOFTWARE\\Korvane\\Quillstead\\ImporterPath");
const QString k_MainProgramPathKey = QStringLiteral("\\SOFTWARE\\Korvane\\Quillstead\\Path");
// This key lies outside the settings branch: the importer class writes it and TRegestrySettings
// reads it.
const QString k_LastMediaPathKey = QStringLiteral("\\SOFTWARE\\Korvane\\Tidewarden\\LastMediaPath");

// The thumbnail sizes are kept as size minus this.
constexpr int k_ThumbsSizeOffset = 40;

// The name may hold a subkey, as in "MainForm\\Left".
QString SettingKey(const QString &name)
{
    return k_Settings + name;
}

// The getter pattern: the key's default value when the key exists, otherwise
// the key is created with the default, which is the answer.
//
// The other program makes a key and writes its value in two steps, so a key
// without a value counts as missing; and a value that another process wrote
// while this one was making the key is kept, not overwritten by the default.
int ReadNumber(TRegistry &registry, const QString &key, int defaultValue)
{
    if (registry.OpenKey(key, false) && registry.ValueExists(QString())) {
        const int value = registry.ReadInteger(QString());
        registry.CloseKey();
        return value;
    }
    if (registry.OpenKey(key, true)) {
        if (registry.ValueExists(QString())) {
            const int value = registry.ReadInteger(QString());
            registry.CloseKey();
            return value;
        }
        try {
            registry.WriteInteger(QString(), defaultValue);
        } catch (const ERegistryException &) {
            // The default is answered all the same.
        }
        registry.CloseKey();
    }
    // Also reached when the key can be neither opened nor created, so a caller cannot tell a
    // stored default from a failed store.
    return defaultValue;
}

// A missing flag is created as 1 or 0, but when read, a number other than 0 counts as true, so a
// stored 5 or -1 is true as well.
bool ReadFlag(TRegistry &registry, const QString &key, bool defaultValue)
{
    return ReadNumber(registry, key, defaultValue ? 1 : 0) != 0;
}

// The default is used when the key cannot be opened. The text of an existing key is returned as
// read, even if empty, so a caller that cannot use an empty text has to test for it.
QString ReadText(TRegistry &registry, const QString &key, const QString &defaultValue)
{
    if (registry.OpenKey(key, false)) {
        QString value = registry.ReadString(QString());
        registry.CloseKey();
        return value;
    }
    if (registry.OpenKey(key, true)) {
        try {
            registry.WriteString(QString(), defaultValue);
        } catch (const ERegistryException &) {
        }
        registry.CloseKey();
    }
    return defaultValue;
}

void WriteNumber(TRegistry &registry, const QString &key, int value)
{
    if (!registry.OpenKey(key, true))
        return;
    // The catch encloses the write alone, so CloseKey still runs after a failed write.
    try {
        registry.WriteInteger(QString(), value);
    } catch (const ERegistryException &) {
    }
    registry.CloseKey();
}

void WriteText(TRegistry &registry, const QString &key, const QString &value)
{
    if (!registry.OpenKey(key, true))
        return;
    try {
        registry.WriteString(QString(), value);
    } catch (const ERegistryException &) {
    }
    registry.CloseKey();
}

// The stored number is a signed 8-bit value in its low byte.
int LowByte(int value)
{
    // Masks first, then reads bit 7 as the sign: 258 (0x102) gives 2, 255 gives -1 and 200 gives
    // -56. Higher bits of the stored number are ignored.
    return static_cast<qint8>(static_cast<quint8>(value & 0xFF));
}

int LowWord(int value)
{
    // The same for 16 bits: 65538 gives 2 and 65535 gives -1.
    return static_cast<qint16>(static_cast<quint16>(value & 0xFFFF));
}

QString LastMediaPath(TRegistry &registry)
{
    // Opening with true creates a missing key, but no value is written to it here.
    if (!registry.OpenKey(k_LastMediaPathKey, true))
        return QString();
    QString value = registry.ReadString(QString());
    registry.CloseKey();
    return value;
}

} // namespace

TRegestrySettings::TRegestrySettings() : m_registry(std::make_unique<TRegistry>()) {}

TRegestrySettings::~TRegestrySettings() = default;

QString TRegestrySettings::SettingsKey()
{
    // Callers must put a backslash before the name they add, as GetViewerPath does.
    return k_Settings.chopped(1);
}

int TRegestrySettings::GetColorScheme()
{
    const int scheme = LowByte(ReadNumber(*m_registry, SettingKey("ColorScheme"), 2));
    // The replacement is made in the answer only; the stored number stays. A stored 255 also
    // arrives here as -1 and reads as 2.
    return scheme == -1 ? 2 : scheme;
}

bool TRegestrySettings::GetMaximized()
{
    // SetMaximized uses this same spelling of the key. Changing it in one of the two would
    // separate them, and changing it in both would leave values already stored behind.
    return ReadFlag(*m_registry, SettingKey("MainForm\\Maxinized"), true);
}
int TRegestrySettings::GetMainHeight()
{
    return ReadNumber(*m_registry, SettingKey("MainForm\\Height"), 600);
}
int TRegestrySettings::GetMainLeft()
{
    return ReadNumber(*m_registry, SettingKey("MainForm\\Left"), 200);
}
int TRegestrySettings::GetMainTop()
{
    return ReadNumber(*m_registry, SettingKey("MainForm\\Top"), 200);
}
int TRegestrySettings::GetMainWidth()
{
    return ReadNumber(*m_registry, SettingKey("MainForm\\Width"), 800);
}
int TRegestrySettings::GetInfoHeight()
{
    return ReadNumber(*m_registry, SettingKey("InfoHeight"), -1);
}
int TRegestrySettings::GetInfoWidth()
{
    return ReadNumber(*m_registry, SettingKey("InfoWidth"), -1);
}

// Avoids ReadText on purpose of the result: that would create the key, and the next call could no
// longer tell that no language had been stored.
QString TRegestrySettings::GetLanguage()
{
    // Missing until the main window stores the language it picked from the system's locale.
    if (!m_registry->OpenKey(SettingKey("Language"), false))
        return TMultiLangObj::k_NoLanguage;
    QString value = m_registry->ReadString(QString());
    m_registry->CloseKey();
    return value;
}

QString TRegestrySettings::GetLeftPath()
{
    return ReadText(*m_registry, SettingKey("Panels\\LPath"), QString());
}
QString TRegestrySettings::GetRightPath()
{
    return ReadText(*m_registry, SettingKey("Panels\\RPath"), QString());
}

QString TRegestrySettings::ModeKey()
{
    // VisPanels is read afresh on each call, and this read creates it as 0 when it is missing,
    // which selects the one-panel set. 0 and 1 share that set.
    return GetVisPanels() == 2 ? QStringLiteral("TwoPanelMode\\") : QStringLiteral("OnePanelMode\\");
}

int TRegestrySettings::GetLeftThumbsSize()
{
    const QString key = SettingKey(ModeKey() + QStringLiteral("LThumbsSize"));
    // The offset comes off the default before it is stored and goes back on after reading: 120 is
    // stored as 80 and answered as 80 + 40 = 120. SetLeftThumbsSize must subtract the same
    // constant.
    return ReadNumber(*m_registry, key, 120 - k_ThumbsSizeOffset) + k_ThumbsSizeOffset;
}

int TRegestrySettings::GetRightThumbsSize()
{
    const QString key = SettingKey(ModeKey() + QStringLiteral("RThumbsSize"));
    return ReadNumber(*m_registry, key, 120 - k_ThumbsSizeOffset) + k_ThumbsSizeOffset;
}

int TRegestrySettings::GetLeftTreeSize()
{
    // The mode is fetched once, so key and default agree even if another process changes VisPanels
    // in between. The test for "Two" relies on the text ModeKey returns.
    const QString mode = ModeKey();
    return ReadNumber(*m_registry, SettingKey(mode + QStringLiteral("LTreeSize")),
                      mode.startsWith(QLatin1String("Two")) ? 180 : 220);
}

int TRegestrySettings::GetRightTreeSize()
{
    const QString mode = ModeKey();
    return ReadNumber(*m_registry, SettingKey(mode + QStringLiteral("RTreeSize")),
                      mode.startsWith(QLatin1String("Two")) ? 180 : 220);
}

int TRegestrySettings::GetMinImageSize()
{
    return ReadNumber(*m_registry, SettingKey("MinImageSize"), 0);
}
int TRegestrySettings::GetSafesFormHeight()
{
    return ReadNumber(*m_registry, SettingKey("SafesFormHeight"), 600);
}
int TRegestrySettings::GetSafesFormWidth()
{
    return ReadNumber(*m_registry, SettingKey("SafesFormWidth"), 800);
}
bool TRegestrySettings::GetShowCaptions()
{
    return ReadFlag(*m_registry, SettingKey("ShowCaptions"), true);
}
int TRegestrySettings::GetVisPanels()
{
    return LowWord(ReadNumber(*m_registry, SettingKey("VisPanels"), 0));
}
QString TRegestrySettings::GetImporterPath()
{
    return ReadText(*m_registry, k_ImporterPathKey, QString());
}
QString TRegestrySettings::GetLastMediaPath()
{
    return LastMediaPath(*m_registry);
}

QString TRegestrySettings::GetViewerPath()
{
    QString fallback = SpecialFolders::ProgramFolder() + QStringLiteral("/KorvaneViewer");
    try {
        // Uses a registry object of its own because the method is static, and opens the key
        // read-only, so asking for the viewer does not create the setting.
        TRegistry registry;
        if (!registry.OpenKeyReadOnly(SettingsKey() + QStringLiteral("\\ViewerPath")))
            return fallback;
        const QString value = registry.ReadString(QString());
        // An empty setting counts the same as a missing one.
        return value.isEmpty() ? fallback : value;
    } catch (const std::exception &) {
        return fallback; // a value of another type names no program
    }
}

void TRegestrySettings::SetColorScheme(int value)
{
    // The cast wraps values outside -128 to 127, so 300 is stored as 44. The stored number is then
    // what LowByte gives back.
    WriteNumber(*m_registry, SettingKey("ColorScheme"), static_cast<qint8>(value));
}

void TRegestrySettings::SetMaximized(bool value)
{
    WriteNumber(*m_registry, SettingKey("MainForm\\Maxinized"), value ? 1 : 0);
}
void TRegestrySettings::SetMainHeight(int value)
{
    WriteNumber(*m_registry, SettingKey("MainForm\\Height"), value);
}
void TRegestrySettings::SetMainLeft(int value)
{
    WriteNumber(*m_registry, SettingKey("MainForm\\Left"), value);
}
void TRegestrySettings::SetMainTop(int value)
{
    WriteNumber(*m_registry, SettingKey("MainForm\\Top"), value);
}
void TRegestrySettings::SetMainWidth(int value)
{
    WriteNumber(*m_registry, SettingKey("MainForm\\Width"), value);
}
void TRegestrySettings::SetInfoHeight(int value)
{
    WriteNumber(*m_registry, SettingKey("InfoHeight"), value);
}
void TRegestrySettings::SetInfoWidth(int value)
{
    WriteNumber(*m_registry, SettingKey("InfoWidth"), value);
}
void TRegestrySettings::SetLanguage(const QString &value)
{
    WriteText(*m_registry, SettingKey("Language"), value);
}
void TRegestrySettings::SetLeftPath(const QString &value)
{
    WriteText(*m_registry, SettingKey("Panels\\LPath"), value);
}
void TRegestrySettings::SetRightPath(const QString &value)
{
    WriteText(*m_registry, SettingKey("Panels\\RPath"), value);
}

void TRegestrySettings::SetLeftThumbsSize(int value)
{
    // The size goes to the set of the mode stored at this moment: 160 becomes 120 under
    // "TwoPanelMode" if VisPanels reads 2, otherwise under "OnePanelMode".
    WriteNumber(*m_registry, SettingKey(ModeKey() + QStringLiteral("LThumbsSize")), value - k_ThumbsSizeOffset);
}

void TRegestrySettings::SetRightThumbsSize(int value)
{
    WriteNumber(*m_registry, SettingKey(ModeKey() + QStringLiteral("RThumbsSize")), value - k_ThumbsSizeOffset);
}

void TRegestrySettings::SetLeftTreeSize(int value)
{
    WriteNumber(*m_registry, SettingKey(ModeKey() + QStringLiteral("LTreeSize")), value);
}

void TRegestrySettings::SetRightTreeSize(int value)
{
    WriteNumber(*m_registry, SettingKey(ModeKey() + QStringLiteral("RTreeSize")), value);
}

void TRegestrySettings::SetMinImageSize(int value)
{
    WriteNumber(*m_registry, SettingKey("MinImageSize"), value);
}
void TRegestrySettings::SetSafesFormHeight(int value)
{
    WriteNumber(*m_registry, SettingKey("SafesFormHeight"), value);
}
void TRegestrySettings::SetSafesFormWidth(int value)
{
    WriteNumber(*m_registry, SettingKey("SafesFormWidth"), value);
}
void TRegestrySettings::SetShowCaptions(bool value)
{
    WriteNumber(*m_registry, SettingKey("ShowCaptions"), value ? 1 : 0);
}

void TRegestrySettings::SetVisPanels(int value)
{
    // From here on the size getters and setters use the set of the new mode. Sizes that belong to
    // the old mode must be stored before this call.
    WriteNumber(*m_registry, SettingKey("VisPanels"), static_cast<qint16>(value));
}

TImporterRegestrySettings::TImporterRegestrySettings() : m_registry(std::make_unique<TRegistry>()) {}

TImporterRegestrySettings::~TImporterRegestrySettings() = default;

int TImporterRegestrySettings::GetColorScheme()
{
    // Unlike the main program's getter, this one passes -1 on, so the caller must be ready for it.
    return LowByte(ReadNumber(*m_registry, SettingKey("ColorScheme"), 2));
}

int TImporterRegestrySettings::GetInfoHeight()
{
    // Both classes use this key with different defaults. The default is stored on a first read, so
    // whichever class reads first decides what the other one finds.
    return ReadNumber(*m_registry, SettingKey("InfoHeight"), 720);
}
int TImporterRegestrySettings::GetInfoWidth()
{
    return ReadNumber(*m_registry, SettingKey("InfoWidth"), 620);
}

QString TImporterRegestrySettings::GetLanguage()
{
    // A missing key is created with "English", after which TRegestrySettings::GetLanguage finds a
    // stored language.
    const QString value = ReadText(*m_registry, SettingKey("Language"), QStringLiteral("English"));
    // Needed because ReadText returns an existing empty text unchanged; the stored text is not
    // replaced.
    return value.isEmpty() ? QStringLiteral("English") : value;
}

QString TImporterRegestrySettings::GetMainProgramPath()
{
    return ReadText(*m_registry, k_MainProgramPathKey, QString());
}

void TImporterRegestrySettings::SetColorScheme(int value)
{
    WriteNumber(*m_registry, SettingKey("ColorScheme"), static_cast<qint8>(value));
}

void TImporterRegestrySettings::SetInfoHeight(int value)
{
    WriteNumber(*m_registry, SettingKey("InfoHeight"), value);
}
void TImporterRegestrySettings::SetInfoWidth(int value)
{
    WriteNumber(*m_registry, SettingKey("InfoWidth"), value);
}

void TImporterRegestrySettings::SetLastMediaPath(const QString &value)
{
    // TRegestrySettings::GetLastMediaPath reads this same key, so a path set here is visible there
    // on the next call.
    WriteText(*m_registry, k_LastMediaPathKey, value);
}

} // namespace korvane
