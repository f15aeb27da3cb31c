# The boot tests' stand-in loaders, one per start contract, assembled at build time into
# fat_stand_ins/ of the build folder; the tests find them through CORVALEN_FAT_STAND_INS.
set(fat_stand_in_dir ${CMAKE_CURRENT_SOURCE_DIR}/fat/boot/testing)
set(fat_stand_in_out ${CMAKE_CURRENT_BINARY_DIR}/fat_stand_ins)
file(MAKE_DIRECTORY ${fat_stand_in_out})
set(fat_stand_in_binaries "")
foreach(contract DOS NT PTSDOS MANAGER)
  set(binary ${fat_stand_in_out}/${contract}.bin)
  add_custom_command(OUTPUT ${binary}
    COMMAND ${CORVALEN_NASM} -D${contract} -f bin -o ${binary}
            ${fat_stand_in_dir}/stand_in_loader.asm
    DEPENDS ${fat_stand_in_dir}/stand_in_loader.asm
    COMMENT "Assembling the stand-in loader ${contract}"
    VERBATIM)
  list(APPEND fat_stand_in_binaries ${binary})
endforeach()
add_custom_target(fat_stand_ins DEPENDS ${fat_stand_in_binaries})
add_dependencies(resizer_test fat_stand_ins)
target_compile_definitions(resizer_test PRIVATE CORVALEN_FAT_STAND_INS="${fat_stand_in_out}")
