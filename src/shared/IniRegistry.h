#pragma once

#include "platform/RegistryStore.h"

#include <QString>

#include <memory>

namespace korvane {

// Typed access to the per-user settings of the main program: one registry key
// per setting below "SOFTWARE\Korvane\Quillstead\Settings", the value in the
// key's default value, and the default written on the first read. Nothing is
// cached; create one for a piece of work and free it. Several may exist at
// once, in this and in other processes.
//
// A getter that finds its key holding a value of another type lets the
// store's ERegistryException through; a setter whose key cannot be opened or
// written writes nothing and reports nothing.
class TRegestrySettings
{
public:
    TRegestrySettings();
    ~TRegestrySettings();
    TRegestrySettings(const TRegestrySettings &) = delete;
    TRegestrySettings &operator=(const TRegestrySettings &) = delete;

    // "\SOFTWARE\Korvane\Quillstead\Settings": other units keep values of their own there.
    static QString SettingsKey();

    int GetColorScheme(); // a signed 8-bit scheme number; a stored -1 reads as 2
    bool GetMaximized();
    int GetMainHeight();
    int GetMainLeft();
    int GetMainTop();
    int GetMainWidth();
    int GetInfoHeight();
    int GetInfoWidth();
    QString GetLanguage(); // "-3uT" while no language was stored; the key is not created
    QString GetLeftPath();
    QString GetRightPath();
    int GetLeftThumbsSize();
    int GetRightThumbsSize();
    int GetLeftTreeSize();
    int GetRightTreeSize();
    int GetMinImageSize();
    int GetSafesFormHeight();
    int GetSafesFormWidth();
    bool GetShowCaptions();
    int GetVisPanels(); // a signed 16-bit value: 0, 1 or 2
    QString GetImporterPath();
    QString GetLastMediaPath();
    // The viewer program: the setting "ViewerPath", else "KorvaneViewer"
    // beside the program (also for a value of another type).
    static QString GetViewerPath();

    void SetColorScheme(int value);
    void SetMaximized(bool value);
    void SetMainHeight(int value);
    void SetMainLeft(int value);
    void SetMainTop(int value);
    void SetMainWidth(int value);
    void SetInfoHeight(int value);
    void SetInfoWidth(int value);
    void SetLanguage(const QString &value);
    void SetLeftPath(const QString &value);
    void SetRightPath(const QString &value);
    void SetLeftThumbsSize(int value);
    void SetRightThumbsSize(int value);
    void SetLeftTreeSize(int value);
    void SetRightTreeSize(int value);
    void SetMinImageSize(int value);
    void SetSafesFormHeight(int value);
    void SetSafesFormWidth(int value);
    void SetShowCaptions(bool value);
    void SetVisPanels(int value);

private:
    // "TwoPanelMode" when VisPanels reads 2, else "OnePanelMode".
    QString ModeKey();

    std::unique_ptr<TRegistry> m_registry;
};

// The importer's smaller variant: the same key layout, its own defaults.
class TImporterRegestrySettings
{
public:
    TImporterRegestrySettings();
    ~TImporterRegestrySettings();
    TImporterRegestrySettings(const TImporterRegestrySettings &) = delete;
    TImporterRegestrySettings &operator=(const TImporterRegestrySettings &) = delete;

    int GetColorScheme(); // a signed 8-bit scheme number, -1 included
    int GetInfoHeight();
    int GetInfoWidth();
    QString GetLanguage(); // "English" when missing or empty
    QString GetMainProgramPath();
    void SetColorScheme(int value);
    void SetInfoHeight(int value);
    void SetInfoWidth(int value);
    void SetLastMediaPath(const QString &value);

private:
    std::unique_ptr<TRegistry> m_registry;
};

} // namespace korvane
