// Fdisk::FileSystem: the model of the file system inside one volume. It keeps the content
// layer's record of the volume (its implementation record), reads the file system's parameters
// into it through the content layer, and formats the volume. Its state hands out three
// containers of file-system facts: a placeholder that never fails, or, for FAT16 and FAT32, a
// state that first makes sure the parameters were read.
#pragma once

#include <memory>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/named_vars.h"
#include "fdisk/ver2/partition_parameters.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk {

class Volume;

class FileSystem {
public:
    // The content layer's record over the volume's sector device: the whole device from sector
    // 0, type not yet detected.
    class Impl : public PartitionParameters {
    public:
        // With no device the record stays empty (size 0) and reads fail with 0x1003F1.
        explicit Impl(SimpleDisk* device);
        virtual ~Impl() = default;

        SimpleDisk* GetDevice() const { return device_; }

    private:
        SimpleDisk* device_;
    };

    class State {
    public:
        explicit State(FileSystem& owner) : owner_(owner) {}
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        virtual ~State() = default;

        virtual NamedVars::VarContainer& GetFirstVars() = 0;
        virtual NamedVars::VarContainer& GetSecondVars() = 0;
        virtual NamedVars::VarContainer& GetThirdVars() = 0;

    protected:
        FileSystem& owner_;
    };

    // Reads the volume's file-system parameters once (a failure leaves the object with the
    // placeholder state and the flags clear) and takes the FAT state for FAT16 and FAT32.
    explicit FileSystem(Volume& volume);
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem();

    // The content layer's parameter read with flags 0x100, 0x101 or 0x300 into the record; each
    // sets its flag on success.
    [[nodiscard]] Error ReadInfo();
    [[nodiscard]] Error ReadInfo101();
    [[nodiscard]] Error ReadInfo300();
    bool IsInfoRead() const { return infoRead_; }
    bool IsInfo101Read() const { return info101Read_; }
    bool IsInfo300Read() const { return info300Read_; }
    void ResetFlags();

    // The state's containers; the FAT state throws the error of a failing parameter read.
    NamedVars::VarContainer& GetFirstVars() { return state_->GetFirstVars(); }
    NamedVars::VarContainer& GetSecondVars() { return state_->GetSecondVars(); }
    NamedVars::VarContainer& GetThirdVars() { return state_->GetThirdVars(); }

    // Makes a new file system over the whole volume ("Size" of the volume, in sectors) with the
    // options in the container (format parameter keys). A key of the wrong type throws 0x1007D0
    // and a volume without "Size" throws 0x101B61; a value that does not fit its option field is
    // refused with 0x1007D3 naming it. Nothing is formatted then.
    [[nodiscard]] Error Format(const NamedVars::VarContainer& options);

    Volume& GetVolume() const { return volume_; }
    const Impl& GetImpl() const { return *impl_; }
    const State& GetState() const { return *state_; }

private:
    [[nodiscard]] Error Read(uint32_t flags, bool& flag);

    Volume& volume_;
    bool infoRead_ = false;
    bool info101Read_ = false;
    bool info300Read_ = false;
    // Declared before the state, so that the state, which points at it, goes first.
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<State> state_;
};

// The placeholder state: three answers of one container, never failing.
class DummyState : public FileSystem::State {
public:
    using State::State;
    NamedVars::VarContainer& GetFirstVars() override { return vars_; }
    NamedVars::VarContainer& GetSecondVars() override { return vars_; }
    NamedVars::VarContainer& GetThirdVars() override { return vars_; }

private:
    NamedVars::VarContainer vars_;
};

// The state of FAT16 and FAT32 file systems: before answering, each accessor reads the
// parameters when they are not read (after ResetFlags, for example) and throws when that fails.
class FAT_State : public FileSystem::State {
public:
    FAT_State(FileSystem& owner, const PartitionParameters& parameters)
        : State(owner), parameters_(parameters) {}
    NamedVars::VarContainer& GetFirstVars() override { return Answer(); }
    NamedVars::VarContainer& GetSecondVars() override { return Answer(); }
    NamedVars::VarContainer& GetThirdVars() override { return Answer(); }

    const PartitionParameters& GetParameters() const { return parameters_; }

private:
    NamedVars::VarContainer& Answer();

    const PartitionParameters& parameters_;
    NamedVars::VarContainer vars_;
};

}  // namespace Fdisk
