/*
 * Lets browser windows be tested without a main window. Two paths lead into the same list of text
 * lines: the window under test calls an override, or something is published on the notifier, to
 * which the constructor has subscribed. Calls therefore shows both in the order they happened.
 * Tests steer the answers by setting the public fields beforehand.
 */
#pragma once

#include "browser/RecordingFileQuestions.h"
#include "browser/widgets/BrowserHost.h"
#include "browser/widgets/GougeForm.h"

#include <QFileInfo>
#include <QStringList>
#include <QWidget>

namespace korvane::test {

// A main window stand-in for the browser windows' tests: it records each call
// and each change published on its notifier as one line of text
// ("RefillPanels", "ScanFolder /p/", "FoldersChanged 1") in Calls, answers
// the existence checks from the file system (recording a file found gone),
// answers the file questions through a recording answerer, and keeps a real
// notifier, drag state and excluded-folder list.
class TFakeBrowserHost : public TBrowserHost
{
public:
    TFakeBrowserHost() { RecordNotices(); }

    // Declared before Notifier and so destroyed after it: the notifier's handlers write here and
    // must not outlive the list.
    QStringList Calls;
    TCatalogNotifier Notifier;
    // Compared as whole strings, so a subfolder of an entry does not count as excluded unless it
    // is listed itself.
    QStringList Excluded;
    QStringList Favorites;
    TDragDropState Drag;
    bool Paste = false;
    // The pointers here are not owned. They stay null until a test sets them, and the window must
    // then outlive its use through this host.
    QWidget *Window = nullptr;
    TfmHintMy *Hint = nullptr;
    TfmSetCategory *Category = nullptr;
    TRecordingFileQuestions Questions;

    void RefillPanels() override { Calls << QStringLiteral("RefillPanels"); }
    void RefreshSafesLists() override { Calls << QStringLiteral("RefreshSafesLists"); }
    void ShowSafeInPanel(int safeId) override { Calls << QStringLiteral("ShowSafeInPanel %1").arg(safeId); }

    QWidget *HostWindow() override { return Window; }
    TCatalogNotifier &CatalogNotifier() override { return Notifier; }
    void OpenFolder(const QString &folder, const QString &file, bool onlyActive) override
    {
        // Flags are written as 0 or 1, so an expected line reads "OpenFolder /p/ a.jpg 1".
        Calls << QStringLiteral("OpenFolder %1 %2 %3").arg(folder, file).arg(int(onlyActive));
    }
    void FolderChanged(const TCustomPicaView *) override { Calls << QStringLiteral("FolderChanged"); }
    void ScanFolder(const QString &folder) override { Calls << QStringLiteral("ScanFolder ") + folder; }
    bool IsExcludedFolder(const QString &folder) const override { return Excluded.contains(folder); }
    const QStringList *ExcludedFolders() const override { return &Excluded; }

    void RefreshActiveTree(bool onlyActive) override
    {
        Calls << QStringLiteral("RefreshActiveTree %1").arg(int(onlyActive));
    }
    void RefreshFavorites() override { Calls << QStringLiteral("RefreshFavorites"); }
    void AddFavorite(const QString &folder) override
    {
        // The list is changed as well as the call recorded, so that a later IsFavorite gives a
        // matching answer.
        Favorites << folder;
        Calls << QStringLiteral("AddFavorite ") + folder;
    }
    void RemoveFavorite(const QString &folder) override
    {
        Favorites.removeAll(folder);
        Calls << QStringLiteral("RemoveFavorite ") + folder;
    }
    bool IsFavorite(const QString &folder) const override { return Favorites.contains(folder); }
    void RestartTreeRepaint() override { Calls << QStringLiteral("RestartTreeRepaint"); }

    // Returns true while the file still exists, whatever the name suggests, and records nothing.
    // The second argument is ignored.
    bool CheckFileGone(const QString &file, int) override { return QFileInfo::exists(file); }
    // An empty path counts as missing, and so does a path that leads to a file.
    bool CheckFolderGone(const QString &folder) override { return !folder.isEmpty() && QFileInfo(folder).isDir(); }
    // Only a missing file leaves a line, and that line names the id rather than the path.
    bool CheckItemExists(const QString &file, int id) override
    {
        const bool exists = QFileInfo::exists(file);
        if (!exists)
            Calls << QStringLiteral("CheckItemExists %1 gone").arg(id);
        return exists;
    }
    // Renames nothing on disk and returns false, so callers take the path for a rename that did
    // not happen.
    bool RenameFolder(const QString &oldPath, const QString &newPath) override
    {
        Calls << QStringLiteral("RenameFolder %1 %2").arg(oldPath, newPath);
        return false;
    }

    // Creates a real, visible form, not a recorded line. It deletes itself once closed, so the
    // returned pointer must not be used or deleted after that. With Window null it has no parent
    // to clean it up.
    TfmGouge *CreateGouge() override
    {
        auto *gouge = new TfmGouge(Window);
        gouge->setAttribute(Qt::WA_DeleteOnClose);
        gouge->show();
        return gouge;
    }

    // Hands out the host's own object, so a drag begun in one window is visible to others sharing
    // this host.
    TDragDropState &DragState() override { return Drag; }
    bool PasteEnabled() const override { return Paste; }
    TfmHintMy *HintWindow() override { return Hint; }
    TfmSetCategory *CategoryDialog() override { return Category; }
    void PanelActivated(int panelIndex) override { Calls << QStringLiteral("PanelActivated %1").arg(panelIndex); }
    void ScanFolderTree(const QString &folder) override { Calls << QStringLiteral("ScanFolderTree ") + folder; }
    void LoadExcludedFolders() override { Calls << QStringLiteral("LoadExcludedFolders"); }
    TFileQuestions &FileQuestions() override { return Questions; }

private:
    // The handlers have no receiver object, so they run directly within the emit, and the line is
    // in Calls when it returns. They capture this, which is sound because the notifier is a member
    // and its connections end with it.
    void RecordNotices()
    {
        QObject::connect(&Notifier, &TCatalogNotifier::ItemAdded, [this](int id, bool deferred, bool category) {
            Calls << QStringLiteral("ItemAdded %1 %2 %3").arg(id).arg(int(deferred)).arg(int(category));
        });
        // The object pointer sent along is left out of the text, as its address would differ from
        // run to run.
        QObject::connect(&Notifier, &TCatalogNotifier::ItemUpdated,
                         [this](int id, const QObject *) { Calls << QStringLiteral("ItemUpdated %1").arg(id); });
        QObject::connect(&Notifier, &TCatalogNotifier::ItemRemoved, [this](int id, bool categoryOnly) {
            Calls << QStringLiteral("ItemRemoved %1 %2").arg(id).arg(int(categoryOnly));
        });
        QObject::connect(&Notifier, &TCatalogNotifier::ViewsStale,
                         [this](const QObject *) { Calls << QStringLiteral("ViewsStale"); });
        QObject::connect(&Notifier, &TCatalogNotifier::FolderGroupRemoved,
                         [this](int folderId) { Calls << QStringLiteral("FolderGroupRemoved %1").arg(folderId); });
        // The flag becomes a digit here too: reselect true gives "FoldersChanged 1".
        QObject::connect(&Notifier, &TCatalogNotifier::FoldersChanged,
                         [this](bool reselect) { Calls << QStringLiteral("FoldersChanged %1").arg(int(reselect)); });
        // Both paths go into a single arg call, so a "%2" within the first path is not mistaken
        // for the second placeholder.
        QObject::connect(&Notifier, &TCatalogNotifier::FolderMoved, [this](const QString &from, const QString &to) {
            Calls << QStringLiteral("FolderMoved %1 %2").arg(from, to);
        });
        QObject::connect(&Notifier, &TCatalogNotifier::CategoriesChanged,
                         [this](const QString &path) { Calls << QStringLiteral("CategoriesChanged ") + path; });
    }
};

} // namespace korvane::test
