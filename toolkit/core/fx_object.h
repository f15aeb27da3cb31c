// FXObject, the root of every toolkit object, and FXMetaClass, the record each toolkit class has.
//
// Objects talk by messages: a selector (toolkit/core/fx_selector.h) and one pointer argument,
// delivered by the non-virtual FXObject::handle through the message maps of the object's class
// and its base classes. A class takes part with FXDECLARE in its body and FXIMPLEMENT in its
// source file:
//
//     class FXButtonLike : public FXObject {
//         FXDECLARE(FXButtonLike)
//     public:
//         enum { ID_PRESS = 1 };
//         int32_t onCmdPress(FXObject* sender, FXSelector selector, void* argument);
//     };
//
//     const FXMapEntry FXButtonLikeMap[] = {
//         FXMAPFUNC(SEL_COMMAND, FXButtonLike::ID_PRESS, FXButtonLike::onCmdPress),
//     };
//     FXIMPLEMENT(FXButtonLike, FXObject, FXButtonLikeMap, ARRAYNUMBER(FXButtonLikeMap))
//
// Handlers answer non-zero when they handled the message; a message no map takes goes to the
// virtual onDefault, which answers 0 in FXObject.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "toolkit/core/fx_selector.h"

class FXObject;
class FXStream;

// A message handler: receiving object, sender (or null), selector, argument.
using FXMapFunc = int32_t (*)(FXObject* receiver, FXObject* sender, FXSelector selector,
                              void* argument);

// One entry of a class's message map: the selectors from lowest to highest (both included) go
// to the handler. A range may span several selector types.
struct FXMapEntry {
    FXSelector lowest;
    FXSelector highest;
    FXMapFunc handler;
};

// The class record: name, base class, manufacture function and message map of one class, and
// the selector index built from the maps of the class and all its bases the first time an
// object of the class (or of a class derived from it) gets a message. Records are made before
// main, one per class, and are found by name through getMetaClassFromName.
class FXMetaClass {
public:
    using Manufacture = FXObject* (*)();

    // nameLength counts the terminating NUL. manufacture is null for abstract classes, base is
    // null only for FXObject, map may be null when count is 0.
    FXMetaClass(const char* name, uint32_t nameLength, Manufacture manufacture,
                const FXMetaClass* base, const FXMapEntry* map, uint32_t count);
    ~FXMetaClass();
    FXMetaClass(const FXMetaClass&) = delete;
    FXMetaClass& operator=(const FXMetaClass&) = delete;

    const char* getClassName() const { return name_; }
    // The name's length including its terminating NUL.
    uint32_t getClassNameLength() const { return nameLength_; }
    const FXMetaClass* getBaseClass() const { return base_; }
    // A new default-constructed object of the class; null for an abstract class.
    FXObject* makeInstance() const;

    // The handler of the indexed range that holds the selector, or null when none does.
    FXMapFunc search(FXSelector selector) const;

    // The record of the class with this name (byte-wise equal), or null.
    static const FXMetaClass* getMetaClassFromName(const char* name);

private:
    struct Range {
        FXSelector lowest;
        FXMapFunc handler;
    };

    void buildIndex() const;

    const char* name_;
    uint32_t nameLength_;
    Manufacture manufacture_;
    const FXMetaClass* base_;
    const FXMapEntry* map_;
    uint32_t count_;
    // Highest selector of each range -> its lowest selector and handler; ranges never overlap.
    mutable std::map<FXSelector, Range> index_;
    mutable std::atomic<bool> indexBuilt_{false};
};

// Inside a class body: the class's record, its manufacture function and getMetaClass.
#define FXDECLARE(classname)                          \
public:                                               \
    static const FXMetaClass metaClass;               \
    static FXObject* manufacture();                   \
    const FXMetaClass* getMetaClass() const override; \
                                                      \
private:

// The same for a class that cannot be manufactured (it has no default constructor).
#define FXDECLARE_ABSTRACT(classname)                 \
public:                                               \
    static const FXMetaClass metaClass;               \
    const FXMetaClass* getMetaClass() const override; \
                                                      \
private:

// In one source file: defines what FXDECLARE declared.
#define FXIMPLEMENT(classname, baseclassname, mapping, count)                                  \
    const FXMetaClass classname::metaClass(#classname, sizeof(#classname),                     \
                                           &classname::manufacture, &baseclassname::metaClass, \
                                           mapping, count);                                    \
    FXObject* classname::manufacture() {                                                       \
        return new classname;                                                                  \
    }                                                                                          \
    const FXMetaClass* classname::getMetaClass() const {                                       \
        return &classname::metaClass;                                                          \
    }

#define FXIMPLEMENT_ABSTRACT(classname, baseclassname, mapping, count)                 \
    const FXMetaClass classname::metaClass(#classname, sizeof(#classname), nullptr,    \
                                           &baseclassname::metaClass, mapping, count); \
    const FXMetaClass* classname::getMetaClass() const {                               \
        return &classname::metaClass;                                                  \
    }

namespace fxdetail {

template <class Method>
struct HandlerClass;
template <class C>
struct HandlerClass<int32_t (C::*)(FXObject*, FXSelector, void*)> {
    using type = C;
};

// The plain function a map entry holds for a member handler of the receiving class.
template <auto method>
int32_t callHandler(FXObject* receiver, FXObject* sender, FXSelector selector, void* argument) {
    using C = typename HandlerClass<decltype(method)>::type;
    return (static_cast<C*>(receiver)->*method)(sender, selector, argument);
}

}  // namespace fxdetail

// Map entries for member handlers: one id of one type, a range of ids, every id of a type, and
// every id of a range of types.
#define FXMAPFUNC(type, id, func) \
    { FXSEL(type, id), FXSEL(type, id), &fxdetail::callHandler<&func> }
#define FXMAPFUNCS(type, idlo, idhi, func) \
    { FXSEL(type, idlo), FXSEL(type, idhi), &fxdetail::callHandler<&func> }
#define FXMAPTYPE(type, func) \
    { FXSEL(type, 0), FXSEL(type, 0xFFFF), &fxdetail::callHandler<&func> }
#define FXMAPTYPES(typelo, typehi, func) \
    { FXSEL(typelo, 0), FXSEL(typehi, 0xFFFF), &fxdetail::callHandler<&func> }

#define ARRAYNUMBER(array) (static_cast<uint32_t>(sizeof(array) / sizeof((array)[0])))

class FXObject {
public:
    static const FXMetaClass metaClass;
    static FXObject* manufacture();

    FXObject();
    FXObject(const FXObject& other);
    FXObject& operator=(const FXObject& other) = default;

    // The record of the object's class; each class with a record overrides it.
    virtual const FXMetaClass* getMetaClass() const;
    // A message no index entry takes; answers 0.
    virtual int32_t onDefault(FXObject* sender, FXSelector selector, void* argument);
    // The object's fields in a stream; FXObject has none.
    virtual void save(FXStream& store) const;
    virtual void load(FXStream& store);
    // Marks the object destroyed: its first word becomes all ones, and it leaves the record of
    // live objects.
    virtual ~FXObject();

    // Dispatches a message through the class's selector index; answers the handler's result,
    // or onDefault's for a selector no range holds.
    int32_t handle(FXObject* sender, FXSelector selector, void* argument);

    const char* getClassName() const;
    // True when the class is the object's class or one of its base classes.
    bool isMemberOf(const FXMetaClass* metaclass) const;

    // True while an object constructed at that address has not been destroyed. It never reads
    // the object, so a pointer to freed storage may be asked: this is how a window tells that
    // its target is gone.
    static bool isLive(const FXObject* object);
};
