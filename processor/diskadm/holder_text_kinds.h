// The text kinds a holder answers through GetText (Processor::TextInterface): one enumeration
// for every holder; which kinds a holder has, and what each says, is in holder_texts.cpp.
#pragma once

namespace DaProcessor {

// Kinds 2 to 4 and 32 name no text. Kinds 6 and 7 answer as TextKindName. Inside a class
// derived from Processor::TextInterface, kind 12 is written DaProcessor::TextInterface (the
// plain name there is the interface).
enum TextKind : int {
    TextLabel = 0,               // the item's label in trees and lists
    TextAltLabel = 1,            // an alternative label (only computers have one)
    TextKindName = 5,            // a partition's file-system or type text; else as TextLabel
    TextCapacity = 8,            // the size
    TextNumber = 9,              // the disk or partition number
    TextSystemName = 10,         // the system's device name of a disk or volume
    TextModel = 11,              // the disk model
    TextInterface = 12,          // the disk's interface
    TextInterfacePosition = 13,  // the position of an IDE or ATAPI disk
    TextDiskKind = 14,           // "Dynamic" for a dynamic disk
    TextLabelOnly = 15,          // the volume label
    TextLetter = 16,             // the drive letter
    TextTypeNumber = 17,         // the partition type in hexadecimal
    TextTypeName = 18,           // the partition type's name
    TextFlags = 19,              // the partition's flags
    TextFree = 20,               // the free size
    TextFreePercent = 21,        // the free share
    TextUsed = 22,               // the used size
    TextUsedPercent = 23,        // the used share
    TextBegin = 24,              // the first sector
    TextEnd = 25,                // the last sector
    TextLetter95 = 26,           // the letter under the first Windows 95 lettering
    TextLetter9x = 27,           // the letter under the Windows 95 OSR2, 98 and ME lettering
    TextNumberNt = 28,           // the name under the Windows NT numbering, old and new
    TextNumberNtNew = 29,        // the same, new state only
    TextNumberLinux = 30,        // the name under the Linux numbering, old and new
    TextNumberLinuxNew = 31,     // the same, new state only
    TextUsefulSize = 33,         // the useful size
    TextPath = 34,               // the mount path
};

}  // namespace DaProcessor
