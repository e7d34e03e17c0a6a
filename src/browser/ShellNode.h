#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace korvane {

// The data of every folder tree node.
struct TExtNodeData
{
    QString Text;          // caption shown in the tree
    QString Path;          // the folder's full path; the caption for the pseudo nodes
    int ImageIndex = 0;    // picture of the node
    int SelectedIndex = 0; // picture of the node when selected
    bool Fixed = false;    // no plain deletable folder (drives, favourites, root nodes)
    bool Network = false;  // the network node and what lies below it
};

// What a node's expansion lists.
enum class TShellNodeKind {
    Folder,    // a folder (or a drive) on disk: its subfolders
    Favorites, // the favourite folders
    Computer,  // the mounted volumes
    Network,   // the mounted network volumes
};

// One node of the folder tree; owned by its parent, the top-level nodes by
// the tree's invisible root.
struct TShellNode
{
    TExtNodeData Data;
    TShellNodeKind Kind = TShellNodeKind::Folder;
    TShellNode *Parent = nullptr;
    std::vector<std::unique_ptr<TShellNode>> Children;
    bool HasChildren = false; // shows an expand button before it was expanded
    bool Expanded = false;
    bool IsDrive = false;

    bool IsPseudo() const { return Kind != TShellNodeKind::Folder; }
};

} // namespace korvane
