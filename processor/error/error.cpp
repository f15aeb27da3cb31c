#include "processor/error/error.h"

namespace Processor {

void ThrowNullReference() {
    throw Error(kNullReferenceTag, kNullReferenceCode, "Attempt to use null reference.");
}

}  // namespace Processor
