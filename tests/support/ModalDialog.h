#pragma once

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace korvane::test {

// Runs the action on the modal dialog once it is open.
template <class TDialog> void WhenOpen(std::function<void(TDialog *)> action)
{
    QTimer::singleShot(0, [action] {
        auto *dialog = qobject_cast<TDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

} // namespace korvane::test
