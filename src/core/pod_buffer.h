// A growable array of trivially copyable values on malloc and realloc.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// TPodBuffer grows by realloc, by half again each time, and Resize leaves new elements
// unwritten, so filling a buffer touches each page once. Growing a huge buffer may still copy
// it: give it its size up front where it is known.
// Invariant: size <= capacity; data is null exactly when capacity is 0.
template <typename T>
class TPodBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TPodBuffer() = default;
    ~TPodBuffer() { std::free(m_data); }
    TPodBuffer(const TPodBuffer&) = delete;
    TPodBuffer& operator=(const TPodBuffer&) = delete;
    TPodBuffer(TPodBuffer&& other) noexcept { Swap(other); }
    TPodBuffer& operator=(TPodBuffer&& other) noexcept
    {
        TPodBuffer(std::move(other)).Swap(*this);
        return *this;
    }
    void Swap(TPodBuffer& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    std::size_t Size() const { return m_size; }
    std::size_t Capacity() const { return m_capacity; }
    bool Empty() const { return m_size == 0; }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    // i must be below Size(); Back needs a buffer that is not empty.
    T& operator[](std::size_t i)
    {
        Q_ASSERT(i < m_size);
        return m_data[i];
    }
    const T& operator[](std::size_t i) const
    {
        Q_ASSERT(i < m_size);
        return m_data[i];
    }
    T& Back()
    {
        Q_ASSERT(m_size > 0);
        return m_data[m_size - 1];
    }
    const T& Back() const
    {
        Q_ASSERT(m_size > 0);
        return m_data[m_size - 1];
    }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

    // Capacity for at least count elements; throws std::bad_alloc and keeps everything when
    // the memory is not there.
    void Reserve(std::size_t count)
    {
        if (count <= m_capacity)
            return;
        if (count > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        void* grown = std::realloc(m_data, count * sizeof(T));
        if (grown == nullptr)
            throw std::bad_alloc();
        m_data = static_cast<T*>(grown);
        m_capacity = count;
    }
    // Room for count more elements, growing by half again so appends stay amortised O(1).
    void ReserveMore(std::size_t count)
    {
        if (count <= m_capacity - m_size)
            return;
        if (count > std::size_t(-1) / sizeof(T) - m_size)
            throw std::bad_alloc();
        const std::size_t need = m_size + count;
        std::size_t grown = m_capacity + m_capacity / 2;
        if (grown < need || grown > std::size_t(-1) / sizeof(T))
            grown = need;
        // No retry with the exact size: a buffer that may not grow by half again has taken
        // most of the memory there is, and whoever reports the failure needs some of it.
        Reserve(std::max<std::size_t>(grown, 16));
    }
    // New elements are left unwritten.
    void Resize(std::size_t count)
    {
        if (count > m_capacity)
            ReserveMore(count - m_size);
        m_size = count;
    }
    void PushBack(const T& value)
    {
        if (m_size == m_capacity)
            ReserveMore(1);
        m_data[m_size++] = value;
    }
    void Append(const T* values, std::size_t count)
    {
        ReserveMore(count);
        if (count > 0)
            std::memcpy(m_data + m_size, values, count * sizeof(T));
        m_size += count;
    }
    // Only ever shrinks the size; never throws.
    void Truncate(std::size_t count)
    {
        if (count < m_size)
            m_size = count;
    }
    // Gives back what lies beyond the size (best effort: a refused realloc keeps the block).
    void ShrinkToFit() noexcept
    {
        if (m_size == m_capacity)
            return;
        if (m_size == 0) {
            std::free(m_data);
            m_data = nullptr;
            m_capacity = 0;
            return;
        }
        if (void* shrunk = std::realloc(m_data, m_size * sizeof(T))) {
            m_data = static_cast<T*>(shrunk);
            m_capacity = m_size;
        }
    }
    void Release() noexcept
    {
        std::free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

private:
    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
