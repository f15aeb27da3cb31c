/*
 * Hands out one shared code page object, built on first use with a callback into the message
 * catalogue.
 */
#include "file/filesys/fat/fat_codepage.h"

#include "processor/nls/catalog_text.h"

namespace {

std::string CatalogDosCodePage() {
    const char* name = Processor::CatalogNarrowText(Processor::kMsgDosCodePage);
    // A std::string must not be built from null.
    return name != nullptr ? name : "";
}

}  // namespace

shared_codepage& FatCodePage() {
    static shared_codepage instance(CatalogDosCodePage, "ibm-850");
    return instance;
}
