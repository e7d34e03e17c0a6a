#pragma once

#include <QString>

namespace korvane {

// The folders that the three programs share on one desktop, from the XDG
// variables with their usual defaults. Every function answers an absolute path
// without a trailing "/".
namespace SpecialFolders {

QString HomeFolder();
QString DataHome();   // $XDG_DATA_HOME or ~/.local/share
QString ConfigHome(); // $XDG_CONFIG_HOME or ~/.config

// "$XDG_DATA_HOME/Korvane/Common": the catalogue, ini files and the scanner's
// queue live here. Created (with its parents) when missing; empty when that fails.
QString CommonFolder();

// "$XDG_CONFIG_HOME/Korvane": the registry store.
QString ConfigFolder();

// "$XDG_RUNTIME_DIR/korvane", made with mode 0700 when missing: lock files,
// message ports and decrypted working copies. Falls back to a private folder
// "korvane-<uid>" in the temporary folder when the session has no runtime
// folder. Empty (and logged) when the name is a link, a file, a folder of
// another user or one that others have rights to.
QString RuntimeFolder();

// The folder of the running executable: languages and the prepared catalogues
// are found "beside the program".
QString ProgramFolder();

// The full path of the running executable.
QString ProgramPath();

} // namespace SpecialFolders
} // namespace korvane
