/*
 * Anchors the class's one virtual function, its destructor, in this source file.
 */
#include "file/reference_count.h"

ReferenceCount::~ReferenceCount() = default;
