// The six screen-context instances, made once here.
#include "graphics/context/gr_screen_contexts.h"

// Defines the instances that the header declares extern, pair for pair; a declaration left without
// its definition here can leave code that uses that instance with unresolved symbols at link time.
template class GrGenericContext<GrSurface4, GrColors4>;
template class GrGenericContext<GrGenericSurface<GrScreenContextBase, GrSurface8>, GrColors8>;
template class GrGenericContext<GrGenericSurface<GrScreenContextBase, GrSurface16>, GrColors15>;
template class GrGenericContext<GrGenericSurface<GrScreenContextBase, GrSurface16>, GrColors16>;
template class GrGenericContext<GrGenericSurface<GrScreenContextBase, GrSurface24>, GrColors24>;
template class GrGenericContext<GrGenericSurface<GrScreenContextBase, GrSurface32>, GrColors24>;
