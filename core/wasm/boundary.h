#pragma once

// What every area's exports share: the table of values the page holds, and
// the way answers and errors cross to the page.
//
// Values the page holds (plans, and later sessions and models) stay in the
// module's memory; the page holds a handle, a number. The same value always
// gets the same handle while the page holds it, so the page tells change by
// comparing handles. Handles are never reused: a released number stays dead.
// Each `hold` counts once; `release` undoes one hold, and the value goes when
// the count reaches zero.
//
// Bytes and texts answered to the page live in one result buffer, valid until
// the next call that answers bytes; the page copies them out at once. A
// refused call answers 0 and leaves its sentence and its code behind.

#include "base/json_writer.h"
#include "base/result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vx::wasm {

using Handle = std::uint32_t;

namespace detail {
template <class T>
void const* tagOf()
{
    static char const tag = 0;
    return &tag;
}
Handle hold(std::shared_ptr<void const> value, void const* tag);
std::shared_ptr<void const> held(Handle handle, void const* tag);
std::shared_ptr<void const> takeOnlyHold(Handle handle, void const* tag);
}  // namespace detail

template <class T>
Handle hold(std::shared_ptr<T const> value)
{
    return detail::hold(std::move(value), detail::tagOf<T>());
}

// The value of a handle, or null when the handle is unknown, released, or of
// another kind.
template <class T>
std::shared_ptr<T const> held(Handle handle)
{
    return std::static_pointer_cast<T const>(detail::held(handle, detail::tagOf<T>()));
}

// The value of a handle the page is about to let go of: when its hold is the
// value's only one, the table lets go of it now, so that the caller may be
// the value's only holder (the handle is dead, and the page's release of it
// is ignored); otherwise the value as held() gives it, still held.
template <class T>
std::shared_ptr<T const> takeOnlyHold(Handle handle)
{
    return std::static_pointer_cast<T const>(detail::takeOnlyHold(handle, detail::tagOf<T>()));
}

// The bytes answered to the page; answers their address (the size follows
// from vx_result_size).
char const* answer(std::string bytes);
char const* answer(std::string_view bytes);

// The refusal of a call whose handle holds no plan any more; the page's
// ReleasedHandleError says the same.
inline constexpr char const* kPlanNoLongerOpen = "The plan is no longer open.";

// A refusal: keeps the sentence for vx_error_text and its code for
// vx_error_code (Refused when only a sentence is given), and answers 0.
std::uint32_t refuse(Refusal refusal);
inline std::uint32_t refuse(std::string sentence)
{
    return refuse(vx::refused(std::move(sentence)));
}

// A refusal for a call that answers bytes: the sentence kept, null answered.
inline char const* refusedText(std::string sentence)
{
    refuse(std::move(sentence));
    return nullptr;
}

// Answers the JSON that `write` writes.
template <class Write>
char const* answerJson(Write write)
{
    std::string out;
    JsonWriter j(out);
    write(j);
    return answer(std::move(out));
}

// The same over a held value, refused when the handle holds none.
template <class T, class Write>
char const* answerJsonOf(Handle handle, Write write)
{
    auto const value = held<T>(handle);
    if (!value) return refusedText(kPlanNoLongerOpen);
    return answerJson([&](JsonWriter& j) { write(j, *value); });
}

// The input bytes of a call, as the page placed them.
inline std::string_view input(char const* data, std::uint32_t size)
{
    return size == 0 ? std::string_view() : std::string_view(data, size);
}

}  // namespace vx::wasm
