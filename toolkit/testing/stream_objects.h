// Classes for stream tests and the stream fuzz target: objects whose save and load write and
// read values, strings and child objects. Children are not owned (graphs may share nodes and
// have cycles); every test object made is in a list and FreeStreamObjects deletes them all,
// with the objects of other classes that a load made.
#pragma once

#include <cstdint>

#include "toolkit/core/fx_object.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/text/fx_string.h"

namespace ToolkitTesting {

// Objects of other classes that a load made (dictionaries, plain objects) and the caller owns:
// FreeStreamObjects deletes them too.
void KeepForFreeing(FXObject* object);
// Keeps for freeing every child of a test node that is no test object, except the container:
// after a load, those are the objects of other classes that it made.
void KeepLoadedChildren(const FXObject* container);

// Deletes every FXTestNode and FXTestLeaf still alive and the objects kept for freeing (windows
// among them first, deepest first, so that each window kept may be in a loaded tree); answers
// how many test objects there were.
size_t FreeStreamObjects();

}  // namespace ToolkitTesting

// A node: a signed and an unsigned value, a name and two children, stored in this order.
class FXTestNode : public FXObject {
    FXDECLARE(FXTestNode)
public:
    FXTestNode();
    ~FXTestNode() override;
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    int32_t number = 0;
    uint32_t flags = 0;
    FXString name;
    FXObject* first = nullptr;
    FXObject* second = nullptr;
};

// A leaf: an 8-byte value, two strings, an array of three 16-bit units and one of two bytes.
class FXTestLeaf : public FXObject {
    FXDECLARE(FXTestLeaf)
public:
    FXTestLeaf();
    ~FXTestLeaf() override;
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    uint64_t value = 0;
    FXString label;
    FXString tip;
    uint16_t units[3] = {0, 0, 0};
    uint8_t bytes[2] = {0, 0};
};

// A class that cannot be manufactured: loading it by name makes no instance.
class FXTestAbstract : public FXObject {
    FXDECLARE_ABSTRACT(FXTestAbstract)
protected:
    FXTestAbstract() = default;
};
