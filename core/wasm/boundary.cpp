// Exports shared by every area: handle release, result size, and the
// sentence and code of the last refusal.

#include "boundary.h"

#include "base/input_room.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <unordered_map>

namespace vx::wasm {

namespace {

struct Entry {
    std::shared_ptr<void const> value;
    void const* tag;
    std::uint32_t holds;
};

struct Table {
    std::unordered_map<Handle, Entry> entries;
    std::unordered_map<void const*, Handle> byAddress;
    Handle next = 1;
};

Table& table()
{
    static Table t;
    return t;
}

std::string& result()
{
    static std::string r;
    return r;
}

Refusal& lastRefusal()
{
    static Refusal r;
    return r;
}

}  // namespace

namespace detail {

Handle hold(std::shared_ptr<void const> value, void const* tag)
{
    if (!value) return 0;
    Table& t = table();
    auto const known = t.byAddress.find(value.get());
    if (known != t.byAddress.end()) {
        Entry& entry = t.entries.find(known->second)->second;
        if (entry.tag == tag) {
            ++entry.holds;
            return known->second;
        }
    }
    Handle const handle = t.next++;
    t.byAddress[value.get()] = handle;
    t.entries.emplace(handle, Entry {std::move(value), tag, 1});
    return handle;
}

std::shared_ptr<void const> held(Handle handle, void const* tag)
{
    Table& t = table();
    auto const found = t.entries.find(handle);
    if (found == t.entries.end() || found->second.tag != tag) return nullptr;
    return found->second.value;
}

std::shared_ptr<void const> takeOnlyHold(Handle handle, void const* tag)
{
    Table& t = table();
    auto const found = t.entries.find(handle);
    if (found == t.entries.end() || found->second.tag != tag) return nullptr;
    if (found->second.holds > 1) return found->second.value;
    std::shared_ptr<void const> value = std::move(found->second.value);
    t.byAddress.erase(value.get());
    t.entries.erase(found);
    return value;
}

}  // namespace detail

char const* answer(std::string bytes)
{
    result() = std::move(bytes);
    return result().data();
}

char const* answer(std::string_view bytes)
{
    result().assign(bytes);
    return result().data();
}

std::uint32_t refuse(Refusal refusal)
{
    lastRefusal() = std::move(refusal);
    return 0;
}

}  // namespace vx::wasm

using namespace vx::wasm;

extern "C" {

// Undoes one hold of a handle; the value goes with its last hold. Unknown
// handles are ignored, so a double release cannot free another value.
EMSCRIPTEN_KEEPALIVE void vx_release(Handle handle)
{
    Table& t = table();
    auto const found = t.entries.find(handle);
    if (found == t.entries.end()) return;
    if (--found->second.holds > 0) return;
    t.byAddress.erase(found->second.value.get());
    t.entries.erase(found);
}

// One more hold of a held value (another document holds it too); answers the
// same handle, or 0 when the handle is not held.
EMSCRIPTEN_KEEPALIVE Handle vx_hold(Handle handle)
{
    Table& t = table();
    auto const found = t.entries.find(handle);
    if (found == t.entries.end()) return 0;
    ++found->second.holds;
    return handle;
}

// How many values the page holds (tests check that closing a document
// releases what it held).
EMSCRIPTEN_KEEPALIVE std::uint32_t vx_held_count()
{
    return static_cast<std::uint32_t>(table().entries.size());
}

EMSCRIPTEN_KEEPALIVE std::uint32_t vx_result_size()
{
    return static_cast<std::uint32_t>(result().size());
}

// The sentence of the last refused call, NUL-terminated.
EMSCRIPTEN_KEEPALIVE char const* vx_error_text()
{
    return lastRefusal().sentence.c_str();
}

// The code of the last refused call (RefusalCode, base/result.h).
EMSCRIPTEN_KEEPALIVE int vx_error_code()
{
    return static_cast<int>(lastRefusal().code);
}

// Refuses as the page's own allocation of `bytes` in the core's memory was:
// the memory cannot hold them. Answers 0.
EMSCRIPTEN_KEEPALIVE std::uint32_t vx_no_room(double bytes)
{
    double const counted = bytes > 0 ? std::min(bytes, 1e18) : 0;
    return refuse(vx::Refusal {vx::RefusalCode::NoRoom, vx::noRoomSentence(static_cast<std::uint64_t>(counted))});
}
}
