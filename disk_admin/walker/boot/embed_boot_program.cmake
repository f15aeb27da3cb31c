# Writes the assembled MBR boot program as a C++ constant: cmake -DINPUT=<binary>
# -DOUTPUT=<source> -DSIZE=<bytes> -P embed_boot_program.cmake. Fails unless the program has
# exactly SIZE bytes.
file(SIZE ${INPUT} size)
if(NOT size EQUAL SIZE)
  message(FATAL_ERROR "the MBR boot program has ${size} bytes, its place ${SIZE}")
endif()
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
       bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from walker/boot/mbr_boot.asm by embed_boot_program.cmake; do not edit.
#include \"disk_admin/walker/mbr_boot_program.h\"

const std::array<uint8_t, kMbrBootProgramSize> kMbrBootProgram = {
    ${bytes}
};
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
