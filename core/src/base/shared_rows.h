#pragma once
// A table of rows held in fixed chunks that copies of the table share: a copy
// costs one pointer per chunk, and changing a row copies only that row's
// chunk, and only while another copy still holds it. Reading never copies.
// A table derived from another after an edit that changed a few rows thus
// shares every other row with it, and freeing either leaves the shared rows
// alone. Not for sharing between threads.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace vx {

template <typename T>
class SharedRows {
    using Chunk = std::vector<T>;

public:
    static constexpr std::size_t kChunkRows = 256;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    T const& operator[](std::size_t row) const { return (*chunks_[row / kChunkRows])[row % kChunkRows]; }
    T const& front() const { return (*this)[0]; }
    T const& back() const { return (*this)[size_ - 1]; }

    // A table of `rows` default rows.
    explicit SharedRows(std::size_t rows = 0)
        : size_(rows)
    {
        chunks_.reserve((rows + kChunkRows - 1) / kChunkRows);
        for (std::size_t first = 0; first < rows; first += kChunkRows)
            chunks_.push_back(std::make_shared<Chunk>(std::min(kChunkRows, rows - first)));
    }

    // The row to change, its chunk made this table's own first.
    T& edit(std::size_t row)
    {
        std::shared_ptr<Chunk>& chunk = chunks_[row / kChunkRows];
        if (chunk.use_count() > 1) chunk = std::make_shared<Chunk>(*chunk);
        return (*chunk)[row % kChunkRows];
    }

    // Whether `other` holds the very row of this table at `row` (not a copy).
    bool sharesRow(SharedRows const& other, std::size_t row) const
    {
        return row < size_ && row < other.size_ && &(*this)[row] == &other[row];
    }

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T const*;
        using reference = T const&;

        const_iterator() = default;
        const_iterator(SharedRows const* rows, std::size_t row)
            : rows_(rows)
            , row_(row)
        {
        }
        reference operator*() const { return (*rows_)[row_]; }
        pointer operator->() const { return &(*rows_)[row_]; }
        reference operator[](difference_type n) const { return (*rows_)[row_ + static_cast<std::size_t>(n)]; }
        const_iterator& operator++()
        {
            ++row_;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto copy = *this;
            ++row_;
            return copy;
        }
        const_iterator& operator--()
        {
            --row_;
            return *this;
        }
        const_iterator operator--(int)
        {
            auto copy = *this;
            --row_;
            return copy;
        }
        const_iterator& operator+=(difference_type n)
        {
            row_ = static_cast<std::size_t>(static_cast<difference_type>(row_) + n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const_iterator const& a, const_iterator const& b)
        {
            return static_cast<difference_type>(a.row_) - static_cast<difference_type>(b.row_);
        }
        friend bool operator==(const_iterator const& a, const_iterator const& b) { return a.row_ == b.row_; }
        friend auto operator<=>(const_iterator const& a, const_iterator const& b) { return a.row_ <=> b.row_; }

    private:
        SharedRows const* rows_ = nullptr;
        std::size_t row_ = 0;
    };

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    std::vector<std::shared_ptr<Chunk>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace vx
