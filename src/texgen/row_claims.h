// Which texel rows the workers of one synthesis have taken: each row is claimed by exactly one
// worker, and a worker whose next row is taken restarts in the middle of the longest run of
// rows nobody has claimed yet.
#pragma once

#include "texgen/synthesis.h"

#include <atomic>

class RowClaims {
public:
    RowClaims();

    // True for the one caller that takes the row.
    bool claim(int row) { return !claimed[row].exchange(true, std::memory_order_acq_rel); }

    // The middle of the longest run of unclaimed rows, or -1 when every row is taken.
    int restartRow() const;

    bool allClaimed() const;

private:
    std::atomic<bool> claimed[kTerrainTextureSize];
};
