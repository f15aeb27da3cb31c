// The verbs executed through watched verb processors (rich-text layouts in the tests), in order.
// Watching installs a hook that sees every execution first; the hook runs nothing itself, so a
// watched verb answers 0 unless the test registers an answer with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"

std::vector<std::string>& recordedVerbs();
// From now on every verb executed through the processor is recorded; executing `answering`
// answers 1.
void recordVerbs(FXQVerbProcessor& processor, const std::vector<std::string>& answering = {});
