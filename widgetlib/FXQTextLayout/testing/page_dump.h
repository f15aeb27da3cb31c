// Dumps of a built page for the layout's tests: the text with its markers made visible, the
// element tree, the snapshots, runs, tooltips, classes, ids and regions.
#pragma once

#include <memory>
#include <string>

#include "toolkit/app/fx_app.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

// The one application of a test program (made on first use) and a layout over it.
FXApp* testApp();
struct PageFixture {
    FXQTextLayout layout{nullptr, 0, testApp()};
};

std::string utf8(const FXString& text);
FXString utf16(const std::string& text);
// "\n" as "\\n", U+2028 as "|", U+F805 as "#", other characters as UTF-8.
std::string dumpText(const FXQTextLayout& layout);
// Blocks as id:flags[start,end) with their children in braces; placeholders marked "~".
std::string dumpBlocks(const FXQTextLayout& layout);
// Blocks as id:kind[start,end) with only the kind bits, placeholders left out.
std::string dumpKinds(const FXQTextLayout& layout);
// Snapshots as position:flags, comma-separated.
std::string dumpSnapshots(const FXQTextLayout& layout);
// Runs as start-end/flags, blank-separated.
std::string dumpRuns(const FXQTextLayout& layout);
// Links and anchors as start-end, named tooltips as key=text, classes and ids by key.
std::string dumpRegions(const FXQTextLayout& layout);
