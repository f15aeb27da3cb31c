#pragma once

#include <string>
#include <vector>

#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"

// Every verb executed through a layout, in order.
std::vector<std::string>& recordedVerbs();
