// A target that keeps, in order, what it hears of the message types it listens for, each as an
// entry that `decode` makes of the message's type, id and argument; it answers `answer` to every
// message.
//
//     struct Heard { uint32_t type; FXColor color; };
//     class Target : public ToolkitTesting::HeardTarget<Heard> {
//     public:
//         Target() : HeardTarget({SEL_COMMAND}, [](uint32_t type, uint32_t, void* argument) {
//             return Heard{type, ToolkitTesting::ColorArgument(argument)};
//         }) {}
//     };
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/core/fx_object.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/paint/fx_color.h"

namespace ToolkitTesting {

template <class Entry>
class HeardTarget : public FXObject {
public:
    using Heard = Entry;
    using Decode = Entry (*)(uint32_t type, uint32_t id, void* argument);

    HeardTarget(std::vector<uint32_t> types, Decode decode)
        : types(std::move(types)), decode(decode) {}
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        if (std::find(types.begin(), types.end(), type) != types.end()) {
            heard.push_back(decode(type, FXSELID(selector), argument));
        }
        return answer;
    }

    std::vector<Heard> heard;
    int32_t answer = 0;

private:
    std::vector<uint32_t> types;
    Decode decode;
};

// The colour a colour widget passes as its message's argument.
inline FXColor ColorArgument(void* argument) {
    return static_cast<FXColor>(reinterpret_cast<uintptr_t>(argument));
}

}  // namespace ToolkitTesting
