# The FAT processors' boot code: the program's own boot sector and the boot sectors of loader
# types 1-7 (FAT12/16 and FAT32), and the FAT32 reserved code sectors, assembled with nasm at
# build time and compiled into the resizer library as constants. The build fails when a
# program does not fill its sector exactly.
find_program(CORVALEN_NASM nasm REQUIRED)
set(fat_boot_dir ${CMAKE_CURRENT_SOURCE_DIR}/fat/boot)
set(fat_boot_out ${CMAKE_CURRENT_BINARY_DIR}/fat_boot)
file(MAKE_DIRECTORY ${fat_boot_out})

# name; source; nasm definitions, separated by commas
set(fat_boot_sectors
    "kFat16BootSector|fat_boot.asm|"
    "kFat32BootSector|fat_boot.asm|-DFAT32"
    "kFat32SecondStageSector|fat32_second_stage.asm|-DSECTOR=2"
    "kFat32BootManagerCodeSector|fat32_second_stage.asm|-DSECTOR=12"
    "kFat32CodeSector|fat32_code_sector.asm|-DSECTOR=12")
foreach(type 1 3 4 5 6 7)
  list(APPEND fat_boot_sectors "kFat16LoaderSector${type}|fat_loader.asm|-DLOADER=${type}"
       "kFat32LoaderSector${type}|fat_loader.asm|-DFAT32,-DLOADER=${type}")
endforeach()
set(fat_boot_includes ${fat_boot_dir}/show_and_reboot.inc ${fat_boot_dir}/fat_read.inc
    ${fat_boot_dir}/fat_find_load.inc)
foreach(entry ${fat_boot_sectors})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 source)
  list(LENGTH parts part_count)
  set(defines "")
  if(part_count GREATER 2)
    list(GET parts 2 defines)
    string(REPLACE "," ";" defines "${defines}")
  endif()
  set(binary ${fat_boot_out}/${name}.bin)
  set(embedded ${fat_boot_out}/${name}.cpp)
  add_custom_command(OUTPUT ${binary}
    COMMAND ${CORVALEN_NASM} ${defines} -I${fat_boot_dir}/ -f bin -o ${binary}
            ${fat_boot_dir}/${source}
    DEPENDS ${fat_boot_dir}/${source} ${fat_boot_includes}
    COMMENT "Assembling the FAT boot code ${name}"
    VERBATIM)
  add_custom_command(OUTPUT ${embedded}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${binary} -DOUTPUT=${embedded} -DNAME=${name}
            -P ${fat_boot_dir}/embed_sector.cmake
    DEPENDS ${binary} ${fat_boot_dir}/embed_sector.cmake
    VERBATIM)
  target_sources(resizer PRIVATE ${embedded})
endforeach()
