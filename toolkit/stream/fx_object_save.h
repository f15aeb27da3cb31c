// Saving a run of object references to a stream, as the windows' and widgets' save steps do for
// the items, panes, icons and fonts they keep; each is read back in the same order by
// fxloadobjects.
#pragma once

#include "toolkit/core/fx_object.h"
#include "toolkit/stream/fx_stream.h"

// The objects to the stream, in their order (a null one as the stream's null reference).
template <class... T>
void fxsaveobjects(FXStream& store, const T*... objects) {
    (store.saveObject(objects), ...);
}
