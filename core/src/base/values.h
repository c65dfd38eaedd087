#pragma once
// Immutable shared values the plan model is made of: texts and lists that copy
// by bumping a count, so a changed record shares everything it did not change
// with the record it came from, and a plan of 100k tasks stays small.

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vx {

// The one rounding rule of the core: halves go up, floor(x + 0.5). (std::round
// sends -2.5 to -3; plans round -2.5 minutes of lag to -2.)
double roundHalf(double x);

// A double turned into a whole number without undefined behaviour: not a
// number gives 0, values beyond the range give its ends.
std::int64_t clampToInt64(double x);

// Releases one count of a shared, counted block (a struct with an atomic
// `refs` and the bytes after it), freeing the block with its last count.
template <class Block>
void releaseCounted(Block* block) noexcept
{
    if (block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        ::operator delete(static_cast<void*>(block));
    }
}

// An immutable text. Up to 15 bytes live inside the value; longer texts live
// in one shared, counted block, so copying a text never copies its bytes.
class Text {
public:
    Text() noexcept { std::memset(bytes_, 0, sizeof bytes_); }
    Text(std::string_view s);
    Text(char const* s)
        : Text(std::string_view(s))
    {
    }
    Text(std::string const& s)
        : Text(std::string_view(s))
    {
    }
    Text(Text const& other) noexcept;
    Text(Text&& other) noexcept;
    Text& operator=(Text const& other) noexcept;
    Text& operator=(Text&& other) noexcept;
    ~Text();

    std::string_view view() const noexcept;
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return bytes_[kTag] == 0; }
    std::size_t hash() const noexcept;

    friend bool operator==(Text const& a, Text const& b) noexcept;
    friend bool operator==(Text const& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(Text const& a, char const* b) noexcept { return a.view() == std::string_view(b); }
    friend bool operator==(Text const& a, std::string const& b) noexcept { return a.view() == std::string_view(b); }
    friend std::strong_ordering operator<=>(Text const& a, Text const& b) noexcept
    {
        return a.view().compare(b.view()) <=> 0;
    }

private:
    struct Heap;
    static constexpr std::size_t kTag = 15;
    static constexpr unsigned char kHeapTag = 0xFF;
    bool onHeap() const noexcept { return bytes_[kTag] == kHeapTag; }
    Heap* heap() const noexcept;
    void release() noexcept;

    // Inline: bytes 0..14 hold the text, byte 15 its length (0 = empty).
    // Shared: bytes 0..7 hold the block's address, byte 15 is kHeapTag.
    alignas(8) unsigned char bytes_[16];
};

struct TextHash {
    std::size_t operator()(Text const& t) const noexcept { return t.hash(); }
};

std::size_t hashText(std::string_view s) noexcept;

// An immutable list: one counted block holding the elements. Copies share the
// block; every change answers a new list. Identity (`sameAs`) tells whether
// two lists are the same value, not merely equal.
template <class T>
class List {
public:
    using value_type = T;
    using const_iterator = T const*;

    List() noexcept = default;
    List(std::initializer_list<T> items) { adopt(items.begin(), items.size(), false); }
    List(std::vector<T>&& items) { adopt(items.data(), items.size(), true); }
    List(std::vector<T> const& items) { adopt(items.data(), items.size(), false); }
    List(List const& other) noexcept
        : block_(other.block_)
    {
        retain();
    }
    List(List&& other) noexcept
        : block_(std::exchange(other.block_, nullptr))
    {
    }
    List& operator=(List const& other) noexcept
    {
        if (block_ != other.block_) {
            List copy(other);
            std::swap(block_, copy.block_);
        }
        return *this;
    }
    List& operator=(List&& other) noexcept
    {
        if (this != &other) {
            release();
            block_ = std::exchange(other.block_, nullptr);
        }
        return *this;
    }
    ~List() { release(); }

    std::size_t size() const noexcept { return block_ ? block_->size : 0; }
    bool empty() const noexcept { return size() == 0; }
    T const* begin() const noexcept { return block_ ? items() : nullptr; }
    T const* end() const noexcept { return block_ ? items() + block_->size : nullptr; }
    T const& operator[](std::size_t i) const noexcept { return items()[i]; }
    T const& front() const noexcept { return items()[0]; }
    T const& back() const noexcept { return items()[block_->size - 1]; }
    bool sameAs(List const& other) const noexcept { return block_ == other.block_; }
    // Whether no other list shares this one's items.
    bool heldAlone() const noexcept { return !block_ || block_->refs.load(std::memory_order_acquire) == 1; }

    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }
    // A copy with element i replaced.
    List with(std::size_t i, T value) const
    {
        std::vector<T> v = toVector();
        v[i] = std::move(value);
        return List(std::move(v));
    }
    List pushed(T value) const
    {
        std::vector<T> v;
        v.reserve(size() + 1);
        v.assign(begin(), end());
        v.push_back(std::move(value));
        return List(std::move(v));
    }

    friend bool operator==(List const& a, List const& b)
    {
        if (a.block_ == b.block_) return true;
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }

private:
    struct Block {
        std::atomic<std::uint32_t> refs;
        std::uint32_t size;
    };
    static constexpr std::size_t kOffset = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);
    static constexpr std::size_t kAlign = alignof(T) > alignof(Block) ? alignof(T) : alignof(Block);

    T* items() const noexcept
    {
        return std::launder(reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(block_) + kOffset));
    }

    template <class Src>
    void adopt(Src* src, std::size_t n, bool move)
    {
        if (n == 0) return;
        void* raw = ::operator new(kOffset + n * sizeof(T), std::align_val_t(kAlign));
        block_ = ::new (raw) Block {{1}, static_cast<std::uint32_t>(n)};
        T* dst = items();
        for (std::size_t i = 0; i < n; ++i) {
            if constexpr (std::is_const_v<Src>) {
                ::new (dst + i) T(src[i]);
            } else {
                if (move)
                    ::new (dst + i) T(std::move(src[i]));
                else
                    ::new (dst + i) T(src[i]);
            }
        }
    }
    void retain() noexcept
    {
        if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            T* p = items();
            for (std::size_t i = block_->size; i-- > 0;) p[i].~T();
            block_->~Block();
            ::operator delete(static_cast<void*>(block_), std::align_val_t(kAlign));
        }
        block_ = nullptr;
    }

    Block* block_ = nullptr;
};

// Positions of texts by value: the first position that holds a text, found in
// constant time. The index keeps its own packed copy of the keys, so a lookup
// touches two small arrays instead of the records the keys came from.
class TextIndex {
public:
    TextIndex() = default;
    explicit TextIndex(std::vector<std::string_view> const& keys) { assign(keys); }
    // Rebuilds the index over new keys, reusing its memory.
    void assign(std::vector<std::string_view> const& keys);
    // The first position of the key, or -1.
    std::int64_t find(std::string_view key) const noexcept { return find(key, hashText(key)); }
    // The same with the key's hashText already taken: a caller with many keys
    // hashes them in a pass of their own and fetches slots ahead (`prefetch`),
    // so a run of look-ups in a large index does not wait on each one in turn.
    std::int64_t find(std::string_view key, std::size_t hash) const noexcept;
    void prefetch(std::size_t hash) const noexcept
    {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & mask_]);
    }
    std::size_t size() const noexcept { return size_; }
    // Some key was given more than once (only its first position is found).
    bool hasRepeats() const noexcept { return repeats_; }

private:
    struct Slot {
        std::uint32_t tag;  // high bits of the key's hash, to skip most key comparisons
        std::int32_t at;  // position + 1, 0 = free
    };
    std::string_view key(std::size_t at) const noexcept
    {
        return std::string_view(bytes_).substr(offsets_[at], offsets_[at + 1] - offsets_[at]);
    }
    std::string bytes_;
    std::vector<std::uint32_t> offsets_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
    bool repeats_ = false;
};

// The shortest decimal text that reads back as the same number, as the page's
// script engine writes numbers (8, 7.5, 0.25).
std::string shortestNumberText(double x);

}  // namespace vx
