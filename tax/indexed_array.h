#pragma once
// A fixed array whose first index is not 0, as the schedule tables use them:
// [-3 .. 4] for the 2019 forms, [0 .. 3] or [1 .. 6] elsewhere. An index
// outside the bounds throws std::out_of_range instead of reading a neighbour.
#include <array>
#include <cstddef>
#include <stdexcept>

template <typename T, int Lo, int Hi>
class IndexedArray {
    static_assert(Lo <= Hi, "empty index range");

public:
    static constexpr int Low = Lo;
    static constexpr int High = Hi;
    static constexpr std::size_t Count = static_cast<std::size_t>(Hi - Lo + 1);

    T& operator[](int i) { return items_[Slot(i)]; }
    const T& operator[](int i) const { return items_[Slot(i)]; }

    void Fill(const T& value) { items_.fill(value); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    bool operator==(const IndexedArray&) const = default;

private:
    static std::size_t Slot(int i)
    {
        if (i < Lo || i > Hi) throw std::out_of_range("index outside the array bounds");
        return static_cast<std::size_t>(i - Lo);
    }

    std::array<T, Count> items_{};
};
