#pragma once

#include "browser/FileQuestions.h"

#include <optional>

namespace korvane {

// The answers of one copy or move to its name clashes: each clash is asked
// until the user answers one for all, and that answer then stands for the
// rest of this operation only; the next operation asks afresh.
class TConflictResolver
{
public:
    explicit TConflictResolver(TFileQuestions &questions) : m_questions(questions) {}

    TConflictAnswer Resolve(const QString &source, const QString &target);
    // For TFileOperations; the resolver must outlive the operation.
    TFileOpConflictCallback Callback();

private:
    TFileQuestions &m_questions;
    std::optional<TConflictAnswer> m_forAll;
};

} // namespace korvane
