// A row worker's cache of computed rows: four rows, each kept with the key it was computed for.
// Internal to the texture synthesis.
#pragma once

#include <cstddef>
#include <cstdint>

// Four rows of type Row. A lookup that misses refills the least recently used slot, so the last
// three rows looked up are always kept: the row worker holds at most three at once (a texel
// row's three sample rows, a sample row's two field rows).
template <typename Key, typename Row>
class RowCache {
public:
    // Calls prepareRow(row) on every slot's row, for instance to size its buffers.
    template <typename Prepare>
    void prepare(Prepare prepareRow) {
        for (Slot& slot : slots) prepareRow(slot.row);
    }

    // The row kept for key, where same(kept, key) says whether two keys give the same row;
    // otherwise the least recently used slot's row, refilled by fill(key, row) first.
    template <typename Same, typename Fill>
    Row& find(const Key& key, Same same, Fill fill) {
        ++uses;
        for (Slot& slot : slots) {
            if (slot.filled && same(slot.key, key)) {
                slot.lastUse = uses;
                return slot.row;
            }
        }
        Slot* victim = &slots[0];
        for (Slot& slot : slots)
            if (!slot.filled || slot.lastUse < victim->lastUse) victim = &slot;
        fill(key, victim->row);
        victim->filled = true;
        victim->key = key;
        victim->lastUse = uses;
        return victim->row;
    }

private:
    struct Slot {
        bool filled = false;
        Key key{};
        uint64_t lastUse = 0;
        Row row;
    };
    Slot slots[4];
    uint64_t uses = 0;
};
