// A host-name seam for tests: a name of its own (initially the given one) and the names set.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/host_name.h"

namespace Platform {

class RecordedHostName : public HostNameSeam {
public:
    explicit RecordedHostName(std::string name = "(none)") : name_(std::move(name)) {}
    bool Get(std::string& name) override {
        std::lock_guard lock(mutex_);
        name = name_;
        return true;
    }
    bool Set(const std::string& name) override {
        std::lock_guard lock(mutex_);
        name_ = name;
        set_.push_back(name);
        return true;
    }
    [[nodiscard]] std::vector<std::string> NamesSet() {
        std::lock_guard lock(mutex_);
        return set_;
    }

private:
    std::mutex mutex_;
    std::string name_;
    std::vector<std::string> set_;
};

}  // namespace Platform
