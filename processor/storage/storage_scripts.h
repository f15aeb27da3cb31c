// Command-line scripts: the program's arguments become name and value pairs, each handed as a
// small element to a tree of script objects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/xml/xml_node.h"
#include "processor/string/string.h"

namespace Processor {

// Results of offering an element or a pair to a script.
enum ScriptResult : int {
    kScriptTaken = 0,     // taken; processing stops
    kScriptNotTaken = 1,  // not for this script; go on
    kScriptError = 2,     // the element is in error
};

class Script {
public:
    virtual ~Script() = default;
    [[nodiscard]] virtual int Process(const XmlNode& element) = 0;
    // Called after the last element; false when the script is incomplete.
    [[nodiscard]] virtual bool Finish() { return true; }
};

// Offers every attribute of an element, and then every non-empty text piece, as a pair.
class PairProcessor : public Script {
public:
    [[nodiscard]] int Process(const XmlNode& element) override;
    // Offers each child element to Process in turn, stopping at the first error.
    [[nodiscard]] int ProcessChildren(const XmlNode& element);
    // One pair; a text piece comes with an empty name.
    [[nodiscard]] virtual int ProcessPair(const std::string& name, const String& value) = 0;
};

// Takes the pair "process_guid" as the process identity.
class PairProcessGUID : public PairProcessor {
public:
    [[nodiscard]] int ProcessPair(const std::string& name, const String& value) override;
};

// Offers each element to its sub-scripts in order until one takes it.
class BaseScript : public Script {
public:
    BaseScript() = default;
    explicit BaseScript(std::unique_ptr<Script> sub);
    explicit BaseScript(std::vector<std::unique_ptr<Script>> subs);

    [[nodiscard]] int Process(const XmlNode& element) override;
    [[nodiscard]] bool Finish() override;

    void Add(std::unique_ptr<Script> sub);
    [[nodiscard]] BaseScript* GetParent() const { return parent_; }

private:
    BaseScript* parent_ = nullptr;
    std::vector<std::unique_ptr<Script>> subs_;
};

// Walks the arguments after the program name ("/name:value", "-name:" value, "--name:value",
// "-flag", plain values) and offers each pair to the script. False when the walk failed: a pair
// was in error or the arguments could not be converted.
[[nodiscard]] bool ArgvScriptProcessor(Script& script, int argc, const char* const* argv);

}  // namespace Processor
