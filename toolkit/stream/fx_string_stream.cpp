// The stream form of FXString: a 32-bit length, then the code units in the machine's order.
#include <string>

#include "toolkit/stream/fx_stream.h"
#include "toolkit/text/fx_string.h"

namespace {

// Units read at a time: a stored length is believed only as far as the data behind it goes, so
// a damaged length costs at most one piece more than the stream really holds.
constexpr int32_t kPieceUnits = 32768;

}  // namespace

FXStream& operator<<(FXStream& store, const FXString& text) {
    const int32_t length = text.length();
    store << length;
    const char16_t* units = text.data();
    if (length != 0 && units != nullptr) {
        store.save(units, static_cast<uint32_t>(length));
    }
    return store;
}

FXStream& fxloadunits(FXStream& store, int32_t length, FXString& text) {
    if (store.status() != FXStreamOK) {
        return store;
    }
    if (length < 0) {
        store.setError(FXStreamFormat);
        return store;
    }
    std::u16string units;
    for (int32_t done = 0; done < length;) {
        const int32_t piece = length - done < kPieceUnits ? length - done : kPieceUnits;
        units.resize(static_cast<size_t>(done) + piece);
        store.load(units.data() + done, static_cast<uint32_t>(piece));
        if (store.status() != FXStreamOK) {
            return store;  // nothing is appended from a text that did not arrive whole
        }
        done += piece;
    }
    if (length != 0) {
        text.append(units.data(), length);
    }
    return store;
}

FXStream& operator>>(FXStream& store, FXString& text) {
    int32_t length = 0;
    store >> length;
    return fxloadunits(store, length, text);
}
