# What the NTFS boot tests start under qemu, assembled with nasm at build time into
# ntfs_boot_test/: the stand-in NTLDR, small (resident in its FILE record) and large (data runs
# over more than one 64 KiB segment), and the boot program built to read by cylinder, head and
# sector even where the BIOS has the extended read.
set(ntfs_boot_test_out ${CMAKE_CURRENT_BINARY_DIR}/ntfs_boot_test)
file(MAKE_DIRECTORY ${ntfs_boot_test_out})
set(ntldr_source ${CMAKE_CURRENT_SOURCE_DIR}/ntfs/testing/ntldr_stand_in.asm)
set(ntfs_boot_test_binaries "")
foreach(entry "ntldr-small|${ntldr_source}|-DSIZE=600" "ntldr-large|${ntldr_source}|-DSIZE=100000"
        "ntfs-boot-chs|${CMAKE_CURRENT_SOURCE_DIR}/ntfs/boot/ntfs_boot.asm|-DFORCE_CHS")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 source)
  list(GET parts 2 define)
  add_custom_command(OUTPUT ${ntfs_boot_test_out}/${name}.bin
    COMMAND ${CORVALEN_NASM} ${define} -f bin -o ${ntfs_boot_test_out}/${name}.bin ${source}
    DEPENDS ${source}
    COMMENT "Assembling ${name} for the NTFS boot tests"
    VERBATIM)
  list(APPEND ntfs_boot_test_binaries ${ntfs_boot_test_out}/${name}.bin)
endforeach()
add_custom_target(ntfs_boot_test_programs DEPENDS ${ntfs_boot_test_binaries})
add_dependencies(resizer_test ntfs_boot_test_programs)
target_compile_definitions(resizer_test PRIVATE
                           CORVALEN_NTFS_BOOT_TEST_DIR="${ntfs_boot_test_out}")
