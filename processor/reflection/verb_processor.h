// The verb processor. A verb is a named command (what a menu entry, a toolbar button or a link
// stands for). The processor maps verb names to numeric ids, keeps one handler per verb, executes
// a verb with an argument text, asks the handler to update the control that shows the verb, and
// can forward everything to another processor (its target). Asked for Processor::MemberList it
// publishes its verbs as methods with one text parameter.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "processor/gc/member_ref.h"
#include "processor/interface/interface.h"
#include "processor/thread/protected_object.h"

namespace Processor {

// The user-interface control a verb is shown by.
class VerbControl {
public:
    virtual ~VerbControl() = default;
    // Switches the control on or off.
    virtual void Enable(bool on) = 0;
    // The check mark, the default mark and the visibility, used by the user interface's handlers.
    virtual void Check(bool on) = 0;
    virtual void SetDefault(bool on) = 0;
    virtual void Show(bool on) = 0;
};

// What a verb does. Not an interface: handlers are owned by the processor they are registered with.
class VerbHandler {
public:
    virtual ~VerbHandler() = default;
    [[nodiscard]] virtual int32_t Execute(const std::string& argument) = 0;
    virtual void Update(VerbControl& control) = 0;
};

class VerbProcessor : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kVerbProcessor;

    Ref<> QueryInterface(InterfaceId id) override;

    // Stores the handler for the verb (replacing and deleting an earlier one) and takes it over;
    // returns the verb id.
    virtual int32_t RegisterHandler(const std::string& name, VerbHandler* handler) = 0;
    // The verb's id; a name not seen before is added with the next id.
    [[nodiscard]] virtual int32_t GetVerbId(const std::string& name) = 0;
    [[nodiscard]] virtual int32_t Execute(const std::string& name, const std::string& argument) = 0;
    [[nodiscard]] virtual int32_t Execute(int32_t id, const std::string& argument) = 0;
    virtual void Update(const std::string& name, VerbControl& control) = 0;
    virtual void Update(int32_t id, VerbControl& control) = 0;
    // Forwards everything to `target` from now on; null stops forwarding.
    virtual void SetTarget(const Ref<VerbProcessor>& target) = 0;

    // A new Processor::VerbProcessorImpl.
    [[nodiscard]] static ObjectRef<VerbProcessor> Create();

protected:
    ~VerbProcessor() override = default;
};

class VerbProcessorImpl : public VerbProcessor, public ProtectedObject {
public:
    VerbProcessorImpl() : target_(this) {}

    Ref<> QueryInterface(InterfaceId id) override;

    int32_t RegisterHandler(const std::string& name, VerbHandler* handler) override;
    [[nodiscard]] int32_t GetVerbId(const std::string& name) override;
    [[nodiscard]] int32_t Execute(const std::string& name, const std::string& argument) override;
    [[nodiscard]] int32_t Execute(int32_t id, const std::string& argument) override;
    void Update(const std::string& name, VerbControl& control) override;
    void Update(int32_t id, VerbControl& control) override;
    void SetTarget(const Ref<VerbProcessor>& target) override;

    [[nodiscard]] virtual int32_t DoExecute(int32_t id, const std::string& argument);
    virtual void DoUpdate(int32_t id, VerbControl& control);
    // The handler of the id, or null.
    [[nodiscard]] virtual VerbHandler* FindHandler(int32_t id);

    using VerbTable = std::map<std::string, int32_t>;

    // The verb table in ascending name order (for the reflection objects).
    [[nodiscard]] const VerbTable& Verbs() const noexcept { return verbs_; }
    // The name of the id; false when the id has none.
    [[nodiscard]] bool FindName(int32_t id, std::string& name) const;

protected:
    ~VerbProcessorImpl() override;

private:
    [[nodiscard]] ObjectRef<VerbProcessor> Target();

    VerbTable verbs_;
    std::map<int32_t, std::unique_ptr<VerbHandler>> handlers_;
    // The processor everything is forwarded to, held as a collector link so that two processors
    // that target each other are still freed once nothing else refers to them.
    MemberRef<VerbProcessor> target_;
};

}  // namespace Processor
