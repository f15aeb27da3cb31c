// The 8-bit character set of FAT short names and labels: the OEM (DOS) code page of the
// program's language as the message catalog names it, whatever the locale of the process. A FAT
// volume does not record its code page; DOS, Windows and the Linux tools read these bytes in the
// OEM code page (850 by default), so the locale's character set (UTF-8 under C.UTF-8) would
// misread every byte from 0x80 on. Code page 850 stands in when the catalog names none that
// opens.
#pragma once

#include "common/file/codepage_text.h"

[[nodiscard]] shared_codepage& FatCodePage();
