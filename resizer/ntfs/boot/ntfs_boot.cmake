# The NTFS processor's boot record, assembled with nasm at build time and compiled into the
# resizer library as a constant (the FAT boot code's embedding step writes it).
find_program(CORVALEN_NASM nasm REQUIRED)
set(ntfs_boot_source ${CMAKE_CURRENT_SOURCE_DIR}/ntfs/boot/ntfs_boot.asm)
set(ntfs_boot_out ${CMAKE_CURRENT_BINARY_DIR}/ntfs_boot)
file(MAKE_DIRECTORY ${ntfs_boot_out})
set(ntfs_boot_binary ${ntfs_boot_out}/kNtfsBootRecord.bin)
set(ntfs_boot_embedded ${ntfs_boot_out}/kNtfsBootRecord.cpp)
add_custom_command(OUTPUT ${ntfs_boot_binary}
  COMMAND ${CORVALEN_NASM} -f bin -o ${ntfs_boot_binary} ${ntfs_boot_source}
  DEPENDS ${ntfs_boot_source}
  COMMENT "Assembling the NTFS boot record"
  VERBATIM)
add_custom_command(OUTPUT ${ntfs_boot_embedded}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${ntfs_boot_binary} -DOUTPUT=${ntfs_boot_embedded}
          -DNAME=kNtfsBootRecord -DSIZE=3362 -DHEADER=resizer/ntfs/ntfs_boot_record.h
          -P ${CMAKE_CURRENT_SOURCE_DIR}/fat/boot/embed_sector.cmake
  DEPENDS ${ntfs_boot_binary} ${CMAKE_CURRENT_SOURCE_DIR}/fat/boot/embed_sector.cmake
  VERBATIM)
target_sources(resizer PRIVATE ${ntfs_boot_embedded})
