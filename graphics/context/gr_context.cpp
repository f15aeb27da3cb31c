// GrContext: the destructor and the operations with a default.
#include "graphics/context/gr_context.h"

GrContext::~GrContext() = default;

void GrContext::copyFrom(const GrRect&, GrContext&, int32_t, int32_t) {}
