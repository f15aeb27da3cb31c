#include "processor/listener/singleton.h"

#include "processor/gc/lazy_mutex.h"

namespace Processor {

Common::Mutex& SingletonBase<false>::GetLock() {
    static constinit GC::LazyMutex lock;
    return lock.Get();
}

}  // namespace Processor
