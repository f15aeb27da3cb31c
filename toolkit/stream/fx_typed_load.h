// Loading object references from a stream into links of a given class, as the windows' and
// widgets' load steps do for the panes, icons, fonts, items and children they keep: a stream that
// names an object of another class there leaves the link null, so a damaged or foreign stream
// cannot make a link point at the wrong kind of object.
#pragma once

#include "toolkit/core/fx_object.h"
#include "toolkit/stream/fx_stream.h"

// The stream's next object into `field`: null when the stream holds none, or an object of
// another class.
template <class T>
void fxloadobject(FXStream& store, T*& field) {
    FXObject* object = nullptr;
    store.loadObject(object);
    field = dynamic_cast<T*>(object);
}

// The stream's next objects into the fields, in their order.
template <class... T>
void fxloadobjects(FXStream& store, T*&... fields) {
    (fxloadobject(store, fields), ...);
}

// The stream's next object into `link` when it is of the class record `kind` or of a class
// derived from it (any object for a null kind); else null.
template <class T>
void fxloadlink(FXStream& store, T*& link, const FXMetaClass* kind) {
    FXObject* object = nullptr;
    store.loadObject(object);
    link = object != nullptr && (kind == nullptr || object->isMemberOf(kind))
               ? static_cast<T*>(object)
               : nullptr;
}
