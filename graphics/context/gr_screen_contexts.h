// The six screen-context instances, one per video mode, and their creation functions.
#pragma once

#include <memory>

#include "graphics/color/gr_colors.h"
#include "graphics/context/gr_generic_context.h"
#include "graphics/context/gr_generic_surface.h"
#include "graphics/context/gr_screen_context.h"
#include "graphics/context/gr_surface4.h"
#include "graphics/surface/gr_surface.h"

// Binds each pixel layout to a colour model on top of the screen base, with one creation template
// serving all the pairs. The direct modes wrap their surface in GrGenericSurface over
// GrScreenContextBase; GrSurface4 goes in alone because it already derives from that base. Layout
// and colours vary separately: 15 and 16 bits share GrSurface16, while 24 and 32 bits share
// GrColors24.
template <class Surface, class Colors>
using GrDirectScreenContext =
    GrGenericContext<GrGenericSurface<GrScreenContextBase, Surface>, Colors>;

using GrScreenContext4 = GrGenericContext<GrSurface4, GrColors4>;
using GrScreenContext8 = GrDirectScreenContext<GrSurface8, GrColors8>;
using GrScreenContext15 = GrDirectScreenContext<GrSurface16, GrColors15>;
using GrScreenContext16 = GrDirectScreenContext<GrSurface16, GrColors16>;
using GrScreenContext24 = GrDirectScreenContext<GrSurface24, GrColors24>;
using GrScreenContext32 = GrDirectScreenContext<GrSurface32, GrColors24>;

// The creation function of an instance (a GrScreenContextCreator).
template <class Context>
[[nodiscard]] std::unique_ptr<GrContext> GrCreateScreenContext(const GrRegion& visible, int32_t x,
                                                               int32_t y) {
    // The base constructor takes the framebuffer's address and size at this moment, so a context
    // made before the display opens keeps an empty visible region.
    return std::make_unique<Context>(visible, x, y);
}

// These stop including files from instantiating the non-inline members themselves; a changed pair
// must change in the aliases, here and in the definitions alike.
extern template class GrGenericContext<GrSurface4, GrColors4>;
extern template class GrGenericContext<GrGenericSurface<GrScreenContextBase, GrSurface8>,
                                       GrColors8>;
extern template class GrGenericContext<GrGenericSurface<GrScreenContextBase, GrSurface16>,
                                       GrColors15>;
extern template class GrGenericContext<GrGenericSurface<GrScreenContextBase, GrSurface16>,
                                       GrColors16>;
extern template class GrGenericContext<GrGenericSurface<GrScreenContextBase, GrSurface24>,
                                       GrColors24>;
extern template class GrGenericContext<GrGenericSurface<GrScreenContextBase, GrSurface32>,
                                       GrColors24>;
