// The row claims of one synthesis: one flag per texel row.
#include "texgen/row_claims.h"

// Flags start false and only ever become true through claim. The scans are relaxed snapshots, so a
// row from restartRow may be taken meanwhile and must still be claimed.
RowClaims::RowClaims() {
    for (std::atomic<bool>& flag : claimed) flag.store(false, std::memory_order_relaxed);
}

int RowClaims::restartRow() const {
    int bestStart = -1, bestLength = 0;
    for (int row = 0; row < kTerrainTextureSize;) {
        if (claimed[row].load(std::memory_order_relaxed)) {
            ++row;
            continue;
        }
        const int start = row;
        while (row < kTerrainTextureSize && !claimed[row].load(std::memory_order_relaxed)) ++row;
        if (row - start > bestLength) {
            bestStart = start;
            bestLength = row - start;
        }
    }
    // Free rows 4 to 9 give 4 + 6 / 2 = 7.
    return bestStart < 0 ? -1 : bestStart + bestLength / 2;
}

bool RowClaims::allClaimed() const {
    for (const std::atomic<bool>& flag : claimed)
        if (!flag.load(std::memory_order_relaxed)) return false;
    return true;
}
