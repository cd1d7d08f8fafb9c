// Internal to the terrain library: sizing a field's arrays without letting an allocation failure
// escape as an exception, so the loaders can answer with their out-of-memory status instead.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

// Resizes array to count value-initialised elements; false when the memory cannot be had (or the
// count is beyond what a vector can hold), the array then left as the failed assign leaves it.
template <typename T>
bool allocateArray(std::vector<T>& array, size_t count) {
    try {
        array.assign(count, T());
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}
