// Fuzz target: the binary form of error chains (Common::Error::Deserialize).
//
// Reads the input as a serialised chain, asks every record for everything it holds, clones a
// shared record through SetCause, and checks that writing the chain and reading it back gives
// the same bytes a second time (the first write normalises what the reader tolerated). Records
// made from the input's bytes as texts must come back from the binary form unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/error.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "error_record fuzz: %s\n", what);
    std::abort();
}

// Touches every byte the getters hand out, so that a read past a record shows up.
size_t Touch(const char* text) {
    return text ? std::strlen(text) : 0;
}
size_t Touch(const char16_t* text) {
    size_t n = 0;
    if (text)
        while (text[n] != 0)
            ++n;
    return n;
}

void Inspect(const Common::Error& first) {
    size_t depth = 0;
    for (Common::Error e = first; e; e = e.GetCause()) {
        if (++depth > 100000)
            Fail("cause chain does not end");
        if (e.GetCode() == 0)
            Fail("record with code 0");
        (void)e.GetTag();
        UString message = e.GetMessage();
        (void)message;
        const char* names = e.GetFieldNames();
        if (names == nullptr)
            Fail("null field names");
        std::string_view list(names);
        // Ask for each listed name and for a few that are not there.
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(',', start);
            if (end == std::string_view::npos)
                end = list.size();
            std::string name(list.substr(start, end - start));
            (void)e.GetNumberField(name.c_str());
            Touch(e.GetTextField(name.c_str()));
            Touch(e.GetWideTextField(name.c_str()));
            start = end + 1;
        }
        for (const char* absent : {"", ",", "code", "a,b"}) {
            (void)e.GetNumberField(absent);
            Touch(e.GetTextField(absent));
            Touch(e.GetWideTextField(absent));
        }
    }
}

struct Buffer {
    uint8_t* data = nullptr;
    size_t length = 0;
    ~Buffer() { std::free(data); }
};

// Records made by the program from the input's bytes as text keep code, tag, message and fields
// through writing and reading.
void CheckMadeRecords(const uint8_t* data, size_t size) {
    std::u16string wide;
    for (size_t i = 0; i + 1 < size; i += 2)
        wide.push_back(char16_t(data[i] | data[i + 1] << 8));
    std::string narrow(reinterpret_cast<const char*>(data), size);
    const int number = size >= 2 ? data[0] | (data[1] & 0x7F) << 8 : 0;

    Common::Error made(0x8877665544332211ull, 0x1003E9, wide.c_str());
    made.SetCause(Common::Error(0x0102030405060708ull, 0x40001, narrow.c_str()));
    made.SetCause(made.GetCause().SetSystemCause(number));
    Buffer bytes;
    bytes.data = Common::Error::Serialize(made, bytes.length);
    if (bytes.data == nullptr)
        return;
    Common::Error back = Common::Error::Deserialize(bytes.data, bytes.length);
    Inspect(back);
    Common::Error a = made, b = back;
    for (int depth = 0; depth < 3; ++depth, a = a.GetCause(), b = b.GetCause()) {
        if (!b || a.GetCode() != b.GetCode() || a.GetTag() != b.GetTag())
            Fail("made record lost its code or tag");
        if (a.GetMessage() != b.GetMessage())
            Fail("made record lost its message");
        if (std::strcmp(a.GetFieldNames(), b.GetFieldNames()) != 0)
            Fail("made record lost its field names");
    }
    if (b)
        Fail("made chain grew");
    if (back.GetCause().GetCause().GetNumberField("code") != uint64_t(number))
        Fail("system record lost its number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckMadeRecords(data, size);
    Common::Error error = Common::Error::Deserialize(data, size);
    Inspect(error);

    // A second holder makes the first record shared, so SetCause must clone it.
    if (error) {
        Common::Error shared = error;
        Common::Error other(0x1122334455667788ull, 0x40002, "cause");
        shared.SetCause(other);
        Inspect(shared);
        if (shared.GetCode() != error.GetCode() || shared.GetTag() != error.GetTag())
            Fail("clone changed code or tag");
        if (shared.GetMessage() != error.GetMessage())
            Fail("clone changed the message");
        if (std::strcmp(shared.GetFieldNames(), error.GetFieldNames()) != 0)
            Fail("clone changed the field names");
        if (shared.GetCause().GetCode() != 0x40002)
            Fail("cause not attached to the clone");
    }

    Buffer once;
    once.data = Common::Error::Serialize(error, once.length);
    if (once.data == nullptr)
        return 0;  // out of memory
    if (once.length < 1 || once.data[0] != 0x01)
        Fail("serialised form without format byte");
    Common::Error reread = Common::Error::Deserialize(once.data, once.length);
    Inspect(reread);
    Buffer twice;
    twice.data = Common::Error::Serialize(reread, twice.length);
    if (twice.data == nullptr)
        return 0;
    if (once.length != twice.length || std::memcmp(once.data, twice.data, once.length) != 0)
        Fail("write, read and write again changed the bytes");
    return 0;
}
