// The iterator chain of the runtime: Processor::Iterator walks positions, InterfaceIterator
// gives the interface at each position, and the browser iterators (Browser::IteratorBase and
// Browser::Iterator, in interface_browser.h) walk the children of a browser node. Iterators are
// plain objects owned by whoever asked for them.
#pragma once

#include "processor/interface/interface.h"

namespace Processor {

class Iterator {
public:
    virtual ~Iterator() = default;

    // Steps back; stays put at the first position.
    virtual void Previous() = 0;
    // Steps forward; stays put at the end.
    virtual void Next() = 0;
    // True while the position is not the end.
    [[nodiscard]] virtual bool IsValid() = 0;
    // A counted reference to the object at the position; null for iterators that walk no
    // objects.
    [[nodiscard]] virtual Ref<> GetCurrent() { return Ref<>(); }
};

class InterfaceIterator : public Iterator {};

}  // namespace Processor
