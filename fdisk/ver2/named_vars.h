// Fdisk::NamedVars: named, typed variables. Objects of the disk model describe themselves and the
// parameters of their operations with them: typed keys, type-erased variables that remember the
// value's type, an owning wrapper and the ordered store. Reads check the exact value type.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "fdisk/ver2/error.h"

namespace Fdisk::NamedVars {

class Error : public Fdisk::Error {
public:
    using Fdisk::Error::Error;
};

inline constexpr uint32_t kReadWrite = 0;
inline constexpr uint32_t kReadOnly = 1;

class KeyBase {
public:
    explicit KeyBase(std::string name, uint32_t mode = kReadWrite)
        : name_(std::move(name)), mode_(mode) {}
    const std::string& GetName() const { return name_; }
    uint32_t GetMode() const { return mode_; }

private:
    std::string name_;
    uint32_t mode_;
};

// A key fixes the value type of the typed operations. Keys with the same name address the same
// variable whatever their type.
template <typename T>
class Key : public KeyBase {
public:
    using KeyBase::KeyBase;
};

// A variable keeps the name and access mode of the key it was made through.
class VarBase : private KeyBase {
public:
    VarBase(std::string name, uint32_t mode) : KeyBase(std::move(name), mode) {}
    virtual ~VarBase() = default;
    virtual std::unique_ptr<VarBase> Clone() const = 0;
    virtual const std::type_info& GetType() const = 0;
    virtual const void* GetValueAddress() const = 0;

    using KeyBase::GetMode;
    using KeyBase::GetName;
};

template <typename T>
class VarT : public VarBase {
public:
    VarT(std::string name, T value)
        : VarBase(std::move(name), kReadWrite), value_(std::move(value)) {}
    VarT(std::string name, uint32_t mode, T value)
        : VarBase(std::move(name), mode), value_(std::move(value)) {}
    VarT(const VarT&) = default;

    std::unique_ptr<VarBase> Clone() const override { return std::make_unique<VarT>(*this); }
    const std::type_info& GetType() const override { return typeid(T); }
    const void* GetValueAddress() const override { return &value_; }

private:
    T value_;
};

// Throw sites of the store (tags identify where an error was raised).
[[noreturn]] void ThrowWrongType(const std::string& name);
[[noreturn]] void ThrowMissing(const std::string& name);
[[noreturn]] void ThrowReadOnly(const std::string& name);
[[noreturn]] void ThrowRequired(const std::string& name);
[[nodiscard]] Error ReadOnlyError(const std::string& name);

// Owns exactly one variable; copying clones it.
class Var {
public:
    Var() : var_(std::make_unique<VarT<int>>(std::string(), 0)) {}
    explicit Var(std::unique_ptr<VarBase> var) : var_(std::move(var)) {}
    Var(const Var& other) : var_(other.var_->Clone()) {}
    Var& operator=(const Var& other) {
        if (this != &other)
            var_ = other.var_->Clone();
        return *this;
    }
    virtual ~Var() = default;

    uint32_t GetMode() const { return var_->GetMode(); }
    const VarBase& GetVar() const { return *var_; }

    template <typename T>
    T Get() const {
        if (var_->GetType() != typeid(T))
            ThrowWrongType(var_->GetName());
        return *static_cast<const T*>(var_->GetValueAddress());
    }

    // Replaces the held variable by a clone of v (name, mode, type and value from v).
    void Set(const VarBase& v) {
        if (var_->GetMode() == kReadOnly)
            ThrowReadOnly(var_->GetName());
        var_ = v.Clone();
    }

    // Replaces the held variable by a read-write one of the same name holding value.
    template <typename T>
    requires(!std::is_base_of_v<VarBase, T>) void Set(T value) {
        if (var_->GetMode() == kReadOnly)
            ThrowReadOnly(var_->GetName());
        var_ = std::make_unique<VarT<T>>(var_->GetName(), kReadWrite, std::move(value));
    }

private:
    std::unique_ptr<VarBase> var_;
};

class VarContainer {
public:
    VarContainer() = default;
    VarContainer(const VarContainer&) = default;
    VarContainer& operator=(const VarContainer&) = default;
    virtual ~VarContainer() = default;

    bool Has(const KeyBase& key) const { return vars_.count(key.GetName()) != 0; }

    template <typename T>
    T Get(const Key<T>& key) const {
        auto it = vars_.find(key.GetName());
        if (it == vars_.end())
            ThrowMissing(key.GetName());
        return it->second.template Get<T>();
    }

    // As Get, but an absent variable is thrown as a plain Common::Error (code 0x101B61).
    template <typename T>
    T GetRequired(const Key<T>& key) const {
        auto it = vars_.find(key.GetName());
        if (it == vars_.end())
            ThrowRequired(key.GetName());
        return it->second.template Get<T>();
    }

    template <typename T>
    T GetDefault(const Key<T>& key, std::type_identity_t<T> defaultValue) const {
        auto it = vars_.find(key.GetName());
        if (it == vars_.end())
            return defaultValue;
        return it->second.template Get<T>();
    }

    // Fails only when the container holds the variable already, read-only. A caller that sets a
    // key its own container does not hold yet, or one it never made read-only, drops the answer.
    template <typename T>
    [[nodiscard]] Error Set(const Key<T>& key, std::type_identity_t<T> value) {
        auto it = vars_.find(key.GetName());
        if (it == vars_.end()) {
            vars_.emplace(key.GetName(), Var(std::make_unique<VarT<T>>(key.GetName(), key.GetMode(),
                                                                       std::move(value))));
            return Error();
        }
        if (it->second.GetMode() == kReadOnly)
            return ReadOnlyError(key.GetName());
        it->second.template Set<T>(std::move(value));
        return Error();
    }

    const std::map<std::string, Var>& GetAll() const { return vars_; }

private:
    std::map<std::string, Var> vars_;
};

}  // namespace Fdisk::NamedVars
