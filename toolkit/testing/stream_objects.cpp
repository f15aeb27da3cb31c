#include "toolkit/testing/stream_objects.h"

#include <unordered_set>

namespace {

std::unordered_set<FXObject*>& Made() {
    static std::unordered_set<FXObject*> made;
    return made;
}

std::unordered_set<FXObject*>& Others() {
    static std::unordered_set<FXObject*> others;
    return others;
}

}  // namespace

namespace ToolkitTesting {

void KeepForFreeing(FXObject* object) {
    if (object != nullptr && Made().count(object) == 0) {
        Others().insert(object);
    }
}

void KeepLoadedChildren(const FXObject* container) {
    for (FXObject* object : Made()) {
        auto* node = dynamic_cast<FXTestNode*>(object);
        if (node == nullptr) {
            continue;
        }
        for (FXObject* child : {node->first, node->second}) {
            if (child != container) {
                KeepForFreeing(child);
            }
        }
    }
}

size_t FreeStreamObjects() {
    std::unordered_set<FXObject*> others;
    others.swap(Others());
    for (FXObject* object : others) {
        delete object;
    }
    std::unordered_set<FXObject*> all;
    all.swap(Made());
    for (FXObject* object : all) {
        delete object;
    }
    return all.size();
}

}  // namespace ToolkitTesting

FXIMPLEMENT(FXTestNode, FXObject, nullptr, 0)

FXTestNode::FXTestNode() {
    Made().insert(this);
}

FXTestNode::~FXTestNode() {
    Made().erase(this);
}

void FXTestNode::save(FXStream& store) const {
    FXObject::save(store);
    store << number << flags << name;
    store.saveObject(first);
    store.saveObject(second);
}

void FXTestNode::load(FXStream& store) {
    FXObject::load(store);
    store >> number >> flags >> name;
    store.loadObject(first);
    store.loadObject(second);
}

FXIMPLEMENT(FXTestLeaf, FXObject, nullptr, 0)

FXTestLeaf::FXTestLeaf() {
    Made().insert(this);
}

FXTestLeaf::~FXTestLeaf() {
    Made().erase(this);
}

void FXTestLeaf::save(FXStream& store) const {
    FXObject::save(store);
    store << value << label << tip;
    store.save(units, 3);
    store.save(bytes, 2);
}

void FXTestLeaf::load(FXStream& store) {
    FXObject::load(store);
    store >> value >> label >> tip;
    store.load(units, 3);
    store.load(bytes, 2);
}

FXIMPLEMENT_ABSTRACT(FXTestAbstract, FXObject, nullptr, 0)
