#pragma once
// The one shape of every answer the core may refuse: a value, or a refusal
// that carries a code callers branch on and the sentence the user reads. The
// core never throws for a refusal, and the sentences are the system's own
// texts, kept word for word. `Result<>` is the shape of a step that answers
// nothing but may be refused.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vx {

enum class RefusalCode : std::uint8_t {
    // The rules refuse an edit or a value; the sentence says why, naming
    // tasks, resources and fields in double quotes.
    Refused,
    // The text is not a plan this build reads: not XML, cut short, nested too
    // deep, or not a snapshot of this build.
    Unreadable,
    // Text read where it lay turned out not to be well formed; the reason
    // names a line and column of the text as it was, so the sentence is empty
    // and the caller reads an untouched copy for it.
    Spoiled,
    // The memory cannot hold what the work needs. Nothing is wrong with the
    // text itself: it may read another time, so whatever it came from stays.
    NoRoom,
};

struct Refusal {
    RefusalCode code = RefusalCode::Refused;
    std::string sentence;
    bool operator==(Refusal const&) const = default;
};

inline Refusal refused(std::string sentence)
{
    return {RefusalCode::Refused, std::move(sentence)};
}

inline Refusal unreadable(std::string sentence)
{
    return {RefusalCode::Unreadable, std::move(sentence)};
}

template <class T = void>
class [[nodiscard]] Result {
public:
    Result(T value)
        : state_(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Refusal refusal)
        : state_(std::in_place_index<1>, std::move(refusal))
    {
    }

    bool ok() const { return state_.index() == 0; }

    // The value; only when ok.
    T& value() & { return std::get<0>(state_); }
    T const& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }

    // The refusal; only when not ok.
    Refusal const& refusal() const& { return std::get<1>(state_); }
    Refusal&& refusal() && { return std::get<1>(std::move(state_)); }
    RefusalCode code() const { return refusal().code; }
    std::string const& sentence() const { return refusal().sentence; }

private:
    std::variant<T, Refusal> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;  // done
    Result(Refusal refusal)
        : refusal_(std::move(refusal))
    {
    }

    bool ok() const { return !refusal_; }

    // The refusal; only when not ok.
    Refusal const& refusal() const& { return *refusal_; }
    Refusal&& refusal() && { return *std::move(refusal_); }
    RefusalCode code() const { return refusal_->code; }
    std::string const& sentence() const { return refusal_->sentence; }

private:
    std::optional<Refusal> refusal_;
};

}  // namespace vx
