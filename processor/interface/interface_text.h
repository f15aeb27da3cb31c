// Processor::TextInterface: an object that can give a text of a given kind (the browser items
// of the operation layer give their column texts through it).
#pragma once

#include "processor/interface/interface.h"

namespace Processor {

class String;

class TextInterface : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kTextInterface;

    Ref<> QueryInterface(InterfaceId id) override;

    // Stores the text of `textKind` into `out` and answers true; false (the default) when the
    // object has no text of that kind. `reserved` is 0.
    virtual bool GetText(int textKind, String& out, int reserved);

protected:
    ~TextInterface() override = default;
};

}  // namespace Processor
