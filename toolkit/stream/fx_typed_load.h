// Loading an object reference into a field of its own class, as the widgets' load steps do for
// the panes, icons, fonts and children they keep.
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
