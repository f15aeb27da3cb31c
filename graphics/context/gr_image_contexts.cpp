// The eight image-context instances, made once here.
#include "graphics/context/gr_image_context.h"

// Explicit instantiation compiles every non-template member of a pairing, called or not, so both
// its classes must support them all.
template class GrImageContext<GrSurface8, GrColors8>;
template class GrImageContext<GrSurface8, GrColors4>;
template class GrImageContext<GrSurface16, GrColors16>;
template class GrImageContext<GrSurface16, GrColors15>;
template class GrImageContext<GrSurface24, GrColors24>;
// GrColors24 serves this surface and GrSurface24, so changing it affects both instances.
template class GrImageContext<GrSurface32, GrColors24>;
template class GrImageContext<GrSurface32, GrColorsRGB>;
template class GrImageContext<GrSurface32, GrColorsRGBA>;
