// What the tests look at inside a stream: the object table's size, the size hint of the next
// open, and the objects a load has put in the table (all it made, besides the container).
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/stream/fx_stream.h"

struct FXStreamTestAccess {
    static uint32_t tableSize(const FXStream& store) { return store.tableSize_; }
    static uint32_t tableSizeHint(const FXStream& store) { return store.tableSizeHint_; }
    static uint32_t objectCount(const FXStream& store) { return store.objectCount_; }
    // On a loading stream before close: every object the load made, in the order made.
    static std::vector<FXObject*> madeObjects(const FXStream& store) {
        std::vector<FXObject*> made;
        for (uint32_t tag = 0; tag < store.objectCount_ && tag < store.tableSize_; ++tag) {
            FXObject* object = store.table_[tag].object;
            if (object != store.container_) {
                made.push_back(object);
            }
        }
        return made;
    }
};
