#include "fdisk/ver2/id_object.h"

namespace Fdisk {

namespace {
// The model is built and changed by one thread at a time, so a plain counter suffices.
uint32_t idCounter = 0;
}  // namespace

uint32_t IdObject::NewId() {
    return ++idCounter;
}

IdObject::IdObject() : id_(NewId()) {}

IdObject::~IdObject() = default;

}  // namespace Fdisk
