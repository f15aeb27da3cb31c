#include "processor/nls/catalog_text.h"

namespace Processor {

// The English texts of the messages this module reads. They stand in for the message catalog
// until the catalog loader is linked in.
const char16_t* CatalogText(uint32_t number) {
    switch (number) {
        case kMsgUnitBytes:
            return u" bytes";
        case kMsgUnitGB:
            return u" GB";
        case kMsgUnitKB:
            return u" KB";
        case kMsgUnitMB:
            return u" MB";
        case kMsgUnitTB:
            return u" TB";
        case kMsgEnumFromString:
            return u"Failed to convert string value \"{0}\" to value of enumerator \"{1}\".";
        case kMsgEnumToString:
            return u"Failed to convert value \"{0}\" of enumerator \"{1}\" to string value.";
        case kMsgVariantConvert:
            return u"Failed to convert from {0}(\"{1}\") to {2}.";
        case kMsgVariantType:
            return u"Failed to get value of type \"{0}\" from variant value of type \"{1}\".";
        case kMsgVariantArithmetic:
            return u"Data type \"{0}\" does not support arithmetical operations.";
        default:
            return nullptr;
    }
}

const char* CatalogNarrowText(uint32_t number) {
    switch (number) {
        case kMsgDosCodePage:
            return "windows-850";
        case kMsgIsoCodePage:
            return "iso-8859-1";
        default:
            return nullptr;
    }
}

}  // namespace Processor
