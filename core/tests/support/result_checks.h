#pragma once
// Reading the core's answers in tests: the sentence of a refusal (empty when
// the answer went through, as a Spoiled refusal has none), the plan of a read
// (null when it was refused), and the refusal of an edit checked to be one.

#include "base/result.h"
#include "model/plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vx::test {

template <class T>
std::string errorOf(Result<T> const& r)
{
    return r.ok() ? std::string() : r.sentence();
}

inline ProjectRef planOf(Result<ProjectRef> const& r)
{
    return r.ok() ? r.value() : nullptr;
}

template <class T>
bool isSpoiled(Result<T> const& r)
{
    return !r.ok() && r.code() == RefusalCode::Spoiled;
}

// The sentence of a refusal, or nothing when the answer went through; a
// refusal of any other code than Refused fails the test.
template <class T>
std::optional<std::string> refusalOf(Result<T> const& r)
{
    if (r.ok()) return std::nullopt;
    EXPECT_EQ(r.code(), RefusalCode::Refused) << r.sentence();
    return r.sentence();
}

}  // namespace vx::test
