#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace korvane {

// One node of the category tree: the root of the albums (ID 0, ParentID -1,
// named by the key "cap_my_albums") or one category. A node's children exist
// only while it is expanded; collapsing frees them and the next expansion
// reads them from the catalogue again. Owned by its parent, the root by the
// tree model.
struct TCategoryNode
{
    int ID = 0;
    int ParentID = -1;
    int ImageIndex = 0; // picture in the tree's image list
    QString Name;
    bool HasChildren = false; // the catalogue has categories below it
    bool Expanded = false;
    TCategoryNode *Parent = nullptr;
    std::vector<std::unique_ptr<TCategoryNode>> Children;

    bool IsRoot() const { return Parent == nullptr; }
    // Position among the parent's children; -1 for the root.
    int IndexInParent() const
    {
        if (!Parent)
            return -1;
        for (size_t i = 0; i < Parent->Children.size(); ++i)
            if (Parent->Children[i].get() == this)
                return static_cast<int>(i);
        return -1;
    }
};

} // namespace korvane
