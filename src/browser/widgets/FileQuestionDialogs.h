#pragma once

#include "browser/FileQuestions.h"

#include <QPointer>
#include <QWidget>

namespace korvane {

// The main window's answers to the file questions: the message dialog asks
// before the trash, the name-clash dialog at a taken name. Both are modal
// over the owner.
class TFileQuestionDialogs final : public TFileQuestions
{
public:
    explicit TFileQuestionDialogs(QWidget *owner) : m_owner(owner) {}

    bool ConfirmTrash(const QStringList &paths) override;
    TConflictChoice AskNameClash(const QString &source, const QString &target) override;

private:
    QPointer<QWidget> m_owner;
};

} // namespace korvane
