#include "fdisk/ver2/named_vars.h"

namespace Fdisk::NamedVars {

namespace {
constexpr uint64_t kTagWrongType = 0x5E1A7C0B44D10001ull;
constexpr uint64_t kTagMissing = 0x5E1A7C0B44D10002ull;
constexpr uint64_t kTagReadOnlyThrown = 0x5E1A7C0B44D10003ull;
constexpr uint64_t kTagReadOnlyReturned = 0x5E1A7C0B44D10004ull;
constexpr uint64_t kTagRequired = 0x5E1A7C0B44D10005ull;
}  // namespace

void ThrowWrongType(const std::string& name) {
    throw Error(kTagWrongType, Codes::kVarWrongType, name.c_str());
}

void ThrowMissing(const std::string& name) {
    throw Error(kTagMissing, Codes::kVarMissing, name.c_str());
}

void ThrowReadOnly(const std::string& name) {
    throw Error(kTagReadOnlyThrown, Codes::kVarReadOnly, name.c_str());
}

Error ReadOnlyError(const std::string& name) {
    return Error(kTagReadOnlyReturned, Codes::kVarReadOnly, name.c_str());
}

void ThrowRequired(const std::string& name) {
    // Thrown as the base class: handlers for the disk model's own errors do not catch it. The
    // record's text names the missing variable.
    Error error(kTagRequired, Codes::kVarRequired, name.c_str());
    throw Common::Error(error);
}

}  // namespace Fdisk::NamedVars
