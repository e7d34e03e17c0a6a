/*
 * Defines the shared lock and form-list pointers, both null at start, and list removal.
 */
#include "shared/zqSync.h"

namespace korvane {

TSyncObj *SyncObj = nullptr;

TFormList *FormList = nullptr;

int TFormList::Remove(QObject *form)
{
    const int index = IndexOf(form);
    if (index >= 0)
        m_items.removeAt(index);
    return index;
}

} // namespace korvane
