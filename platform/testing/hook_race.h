// Replaces a hook over and over while another thread reads it, for the tests of slots that the
// program reads on one thread while another installs them. Under ThreadSanitizer a slot that is
// not safe to replace so is reported as a race.
#pragma once

#include <atomic>
#include <thread>

namespace Platform::Testing {

// Calls install(round) for each round while a second thread calls read() until the last round is
// done; read() has run at least once before the first install.
template <class Install, class Read>
void RaceInstallsWithReads(Install install, Read read, int rounds = 500) {
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        do {
            read();
            started.store(true);
        } while (!stop.load());
    });
    while (!started.load()) {
        std::this_thread::yield();
    }
    for (int round = 0; round < rounds; ++round) {
        install(round);
    }
    stop.store(true);
    reader.join();
}

}  // namespace Platform::Testing
