#include "browser/ConflictResolver.h"

namespace korvane {

TConflictAnswer TConflictResolver::Resolve(const QString &source, const QString &target)
{
    if (m_forAll)
        return *m_forAll;
    const TConflictChoice choice = m_questions.AskNameClash(source, target);
    // A cancel ends the operation; there is nothing further to answer.
    if (choice.ForAll && choice.Answer != TConflictAnswer::Cancel)
        m_forAll = choice.Answer;
    return choice.Answer;
}

TFileOpConflictCallback TConflictResolver::Callback()
{
    return [this](const QString &source, const QString &target) { return Resolve(source, target); };
}

} // namespace korvane
