// Fuzz target: the text editor's buffer and rows under an edit script, then its stream form.
//
// The input is a script of steps, each starting with an operation byte:
//   0 replace: position (2 bytes), count (1 byte), a length byte and that many UTF-16 units
//     (2 bytes each, so surrogates and line feeds come up), at positions taken modulo the text;
//   1 wrapping: a byte switching word wrapping on (odd) or off, and a wrap width byte;
//   2 find: a start (2 bytes), flags (1 byte), a length byte and the pattern's units;
//   3 select: anchor and end (2 bytes each).
// After every step the text equals a std::u16string model edited the same way, the selection
// ends, anchor and cursor sit where the replace rules put them, and the row numbers and the
// visible-row table equal those of a full recount. A byte 0xFF ends the script: the rest of the
// input is loaded as the stream form of a text (after the class header the target adds).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/fixed_font.h"
#include "toolkit/testing/stream_access.h"
#include "toolkit/testing/stream_objects.h"
#include "toolkit/widgets/fx_text.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "toolkit_text fuzz: %s\n", what);
    std::abort();
}

using ToolkitTesting::FixedFont;

class Checked : public FXText {
public:
    using FXText::FXText;
    void setWrapWidth(int32_t w) { wrapWidth = w; }
    void checkRecount() {
        const int32_t rows = nrows;
        const int32_t top = topRow;
        const int32_t cursor = cursorRow;
        const std::vector<int32_t> table(visibleRows, visibleRows + nvisrows + 1);
        keepPos = topPos;
        setFlags(FLAG_RECALC);
        recount();
        if (rows != nrows || top != topRow || cursor != cursorRow ||
            table != std::vector<int32_t>(visibleRows, visibleRows + nvisrows + 1)) {
            Fail("rows differ from a full recount");
        }
    }
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    uint32_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t word() { return byte() | byte() << 8; }
    std::u16string units(uint32_t n) {
        std::u16string s;
        for (uint32_t i = 0; i < n && more(); ++i) {
            s += static_cast<char16_t>(word());
        }
        return s;
    }
    const uint8_t* rest() const { return data_ + at_; }
    size_t left() const { return size_ - at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

FXString Str(const std::u16string& s) {
    return FXString(s.data(), static_cast<int32_t>(s.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FXApp* const application = new FXApp;
    static FixedFont* const font = new FixedFont(application, 6, 10);
    auto* top = new FXWindow(application, nullptr, nullptr, 0);
    auto* text = new Checked(top, nullptr, 0, 0);
    text->setFont(font);
    text->position(0, 0, 200, 120);
    text->layout();

    std::u16string model;
    int32_t selStart = 0, selEnd = 0, anchor = 0, cursor = 0;
    Reader in(data, size);
    for (int step = 0; step < 200 && in.more(); ++step) {
        const uint32_t op = in.byte();
        if (op == 0xFF) {
            break;
        }
        const int32_t len = static_cast<int32_t>(model.size());
        switch (op % 4) {
            case 0: {
                const int32_t pos = static_cast<int32_t>(in.word()) % (len + 1);
                const int32_t m = std::min(static_cast<int32_t>(in.byte()), len - pos);
                const std::u16string insert = in.units(in.byte() % 32);
                const int32_t n = static_cast<int32_t>(insert.size());
                const auto follow = [&](int32_t& p) {
                    if (p >= pos + m) {
                        p += n - m;
                    } else if (p >= pos) {
                        p = pos + n;
                    }
                };
                follow(selStart);
                follow(selEnd);
                follow(anchor);
                follow(cursor);
                model.replace(static_cast<size_t>(pos), static_cast<size_t>(m), insert);
                if (text->replaceText(pos, m, Str(insert)) != n) {
                    Fail("replace inserted another count");
                }
                break;
            }
            case 1: {
                const bool wrap = (in.byte() & 1) != 0;
                const int32_t width = static_cast<int32_t>(in.byte());
                text->setTextStyle(wrap ? TEXT_WORDWRAP : 0);
                text->setWrapWidth(width);
                text->recalc();
                text->layout();
                break;
            }
            case 2: {
                const int32_t start = static_cast<int32_t>(in.word()) % (len + 2) - 1;
                const uint32_t flags = in.byte() & 7;
                const std::u16string pattern = in.units(in.byte() % 8);
                const int32_t found = text->findText(Str(pattern), start, flags);
                const int32_t from = std::clamp(start, 0, len);
                if (found < -1 || found > len ||
                    (found >= 0 && ((flags & 1) != 0 ? found > from : found < from))) {
                    Fail("search answered outside its range");
                }
                break;
            }
            default: {
                const int32_t a = static_cast<int32_t>(in.word()) % (len + 1);
                const int32_t b = static_cast<int32_t>(in.word()) % (len + 1);
                text->setAnchorPos(a);
                text->extendSelection(b);
                text->setCursorPos(b);
                anchor = a;
                selStart = std::min(a, b);
                selEnd = std::max(a, b);
                cursor = b;
                break;
            }
        }
        const FXString got = text->getText();
        if (std::u16string(got.data(), got.data() + got.length()) != model) {
            Fail("text differs from the model");
        }
        if (text->getSelStartPos() != selStart || text->getSelEndPos() != selEnd ||
            text->getAnchorPos() != anchor || text->getCursorPos() != cursor) {
            Fail("selection or cursor differs from the model");
        }
        text->checkRecount();
    }
    delete top;
    if (in.left() > 0 && in.left() < UINT32_MAX / 2) {
        // The rest is the stored text after its class header; everything the load made is
        // freed, also what a failed load left unreachable.
        const std::string name = "FXText";
        std::string bytes;
        for (const uint32_t word : {static_cast<uint32_t>(name.size() + 1), 0u}) {
            for (int i = 0; i < 4; ++i) {
                bytes.push_back(static_cast<char>(word >> (8 * i)));
            }
        }
        bytes += name;
        bytes.push_back('\0');
        bytes.append(reinterpret_cast<const char*>(in.rest()), in.left());
        FXMemoryStream store;
        if (store.open(reinterpret_cast<uint8_t*>(bytes.data()),
                       static_cast<uint32_t>(bytes.size()), FXStreamLoad)) {
            FXObject* loaded = nullptr;
            store.loadObject(loaded);
            for (FXObject* made : FXStreamTestAccess::madeObjects(store)) {
                ToolkitTesting::KeepForFreeing(made);
            }
            (void)store.close();
        }
        ToolkitTesting::FreeStreamObjects();
    }
    return 0;
}
