# The FAT processors' boot code: the program's own boot sector (FAT12/16 and FAT32) and the
# FAT32 reserved code sectors, assembled with nasm at build time and compiled into the resizer
# library as constants.
find_program(CORVALEN_NASM nasm REQUIRED)
set(fat_boot_dir ${CMAKE_CURRENT_SOURCE_DIR}/fat/boot)
set(fat_boot_out ${CMAKE_CURRENT_BINARY_DIR}/fat_boot)
file(MAKE_DIRECTORY ${fat_boot_out})

# name; source; nasm definitions
set(fat_boot_sectors
    "kFat16BootSector|fat_boot.asm|"
    "kFat32BootSector|fat_boot.asm|-DFAT32"
    "kFat32SecondStageSector|fat32_code_sector.asm|-DSECTOR=2"
    "kFat32CodeSector|fat32_code_sector.asm|-DSECTOR=12")
foreach(entry ${fat_boot_sectors})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 source)
  list(LENGTH parts part_count)
  set(defines "")
  if(part_count GREATER 2)
    list(GET parts 2 defines)
  endif()
  set(binary ${fat_boot_out}/${name}.bin)
  set(embedded ${fat_boot_out}/${name}.cpp)
  add_custom_command(OUTPUT ${binary}
    COMMAND ${CORVALEN_NASM} ${defines} -I${fat_boot_dir}/ -f bin -o ${binary}
            ${fat_boot_dir}/${source}
    DEPENDS ${fat_boot_dir}/${source} ${fat_boot_dir}/show_and_reboot.inc
    COMMENT "Assembling the FAT boot code ${name}"
    VERBATIM)
  add_custom_command(OUTPUT ${embedded}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${binary} -DOUTPUT=${embedded} -DNAME=${name}
            -P ${fat_boot_dir}/embed_sector.cmake
    DEPENDS ${binary} ${fat_boot_dir}/embed_sector.cmake
    VERBATIM)
  target_sources(resizer PRIVATE ${embedded})
endforeach()
