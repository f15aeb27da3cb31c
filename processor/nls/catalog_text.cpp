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
        // Buttons, logs, storage and product names of the trace and messenger services.
        case 126:
            return u"&Cancel";
        case 147:
            return u"Enter";
        case 157:
            return u"&Ignore";
        case 158:
            return u"Ignore &All";
        case 163:
            return u"&No";
        case 166:
            return u"O&K";
        case 171:
            return u"&Quit";
        case 172:
            return u"Re&boot";
        case 177:
            return u"&Retry";
        case 193:
            return u"&Yes";
        case 645:
            return u"Failed to create directory \"{0}\" in \"{1}\" with error code: {2}";
        case 737:
            return u"Cannot open folder \"{0}\" for output";
        case 745:
            return u"Failed to process pair {0}:{1}";
        case 1424:
            return u"{0}: {1}";
        case 1425:
            return u"{0}: User replied: {1}";
        case 1829:
            return u"CORVALEN Disk Migration";
        case 1830:
            return u"CORVALEN";
        case 2:
            return u"E&xit";
        case 13:
            return u"Disk Clone";
        case 16:
            return u"New Disk Deployment";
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
        case 1242:  // the locale record: plural-rule kind first
            return "1";
        default:
            return nullptr;
    }
}

}  // namespace Processor
