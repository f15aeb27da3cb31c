; The FAT boot sectors of loader types 1-7, for FAT12/16 and, assembled with -DFAT32, for FAT32;
; -DLOADER=n selects the type. The formatter fills in the parameter block from byte 11 to the
; code area. Each finds its loader in the root directory, loads it the way that loader expects
; to be started and starts it with the boot drive in DL (and in the parameter block's drive
; field) and SS:BP pointing to this sector, which stays at 0000:7C00:
;   1  DOS / Windows 9x: the first 4 sectors of IO.SYS at 0000:0700, started at 0070:0200
;   3  NT loader: all of NTLDR at 2000:0000, started there
;      (type 2, the recovery console, is this sector with every NTLDR renamed CMLDR)
;   4  boot manager: all of BOOTMGR at 2000:0000, started there
;   5  PTS-DOS: all of PTSDOS.SYS (at most 48 sectors) at 0000:0700, started at 0070:0000
;   6  the program's boot manager, short variant: the file named at byte 440, all of it at
;      1000:0000, started there
;      (FAT12/16 types 1 and 6 read the file's sectors one after the other from its first
;      cluster: the file must lie in one piece, as the program's copies leave it; the others,
;      and every FAT32 type, follow its cluster chain)
;   7  the long variant: the file named at byte 477, the same way; its message names the file
; Without the loader it shows "<loader> is missing", after a failing read "A disk read error
; occurred", then waits for a key and asks the BIOS to boot the next device.
;
; FAT12/16: everything is in this sector. FAT32: this sector reads the second-stage sector
; (reserved sector 2; the boot manager's code sector 12 for type 4) to 0000:7E00 and starts it
; with SI pointing to the loader parameters below; the second stage does the rest.
;
; Reads go by INT 13h packets when the BIOS has the extensions, else by CHS.

        bits 16
        org 0x7C00

%include "fat_read.inc"
%ifdef FAT32
FAT32_TEMPLATE equ 1
%else
FAT32_TEMPLATE equ 0
%endif

%ifdef FAT32
CODE_AT equ 90
%else
CODE_AT equ 62
%endif

%if LOADER == 1
%define OEM "MSWIN4.1"
%define MISSING "IO.SYS is missing"
LOAD_SEGMENT equ 0x0070
LOAD_ENTRY equ 0x0200
LOAD_LIMIT equ 4
%elif LOADER == 3
%define OEM "MSWIN4.1"
%define MISSING "NTLDR is missing"
LOAD_SEGMENT equ 0x2000
LOAD_ENTRY equ 0
LOAD_LIMIT equ 1000
%elif LOADER == 4
%define OEM "MSDOS5.0"
%define MISSING "BOOTMGR is missing"
LOAD_SEGMENT equ 0x2000
LOAD_ENTRY equ 0
LOAD_LIMIT equ 1000
%elif LOADER == 5
%define OEM "PTSDOS70"
%define MISSING "PTSDOS.SYS is missing"
LOAD_SEGMENT equ 0x0070
LOAD_ENTRY equ 0
LOAD_LIMIT equ 48
%elif LOADER == 6
%define OEM "TORVLAN0"
%define MISSING "Boot manager missing"
LOAD_SEGMENT equ 0x1000
LOAD_ENTRY equ 0
LOAD_LIMIT equ 1000
%elif LOADER == 7
%define OEM "TORVLAN0"
%define MISSING " is missing"
LOAD_SEGMENT equ 0x1000
LOAD_ENTRY equ 0
LOAD_LIMIT equ 1000
%else
%error "LOADER must be 1, 3, 4, 5, 6 or 7"
%endif

; The FAT32 sector has room for the longer texts.
%ifdef FAT32
%define ERROR_TEXT "A disk read error occurred", 13, 10, 0
%define RESTART_TEXT "Press any key to restart", 13, 10, 0
%else
%define ERROR_TEXT "Disk error", 13, 10, 0
%define RESTART_TEXT "Press any key", 13, 10, 0
%endif

start:
        jmp short boot
        nop
        db OEM
        times CODE_AT - ($ - $$) db 0
%if LOADER >= 5
        ; Types 5-7 start 6 bytes into the code area: the end of the failure path lies there.
%define WAIT_AND_RESTART_ELSEWHERE
wait_and_restart:
        WAIT_AND_RESTART
%endif

boot:
        SET_UP_READS
%ifdef FAT32
%if LOADER == 4
        mov eax, 12
%else
        mov eax, 2
%endif
        mov bx, 0x7E00
        call read_sector
        cmp word [0x7E00 + 510], 0xAA55
        jne disk_error
        mov si, params
        jmp 0:0x7E00
%else
%define NAME_SOURCE name
%define SEGMENT_SOURCE LOAD_SEGMENT
%define ENTRY_SOURCE LOAD_ENTRY
%define LIMIT_SOURCE LOAD_LIMIT
%if LOADER == 1 || LOADER == 6
%define CONTIGUOUS
%endif
%macro MISSING_CODE 0
missing:
%if LOADER == 7
        mov si, name
%else
        mov si, missing_text
%endif
        jmp short fail
disk_error:
        mov si, error_text
fail:
        FAIL_WITH restart_text
%endmacro
%include "fat_find_load.inc"
%endif

%ifdef FAT32
disk_error:
        mov si, error_text
        FAIL_WITH restart_text
%endif

        READ_ROUTINES

%ifdef FAT32
        ; The loader parameters for the second stage: where and how much to load, the name,
        ; and the texts (the missing message is the first text followed by the second).
params:
        dw LOAD_SEGMENT, LOAD_ENTRY, LOAD_LIMIT
        dw name
%if LOADER == 7
        dw name
%else
        dw empty_text
%endif
        dw missing_text, error_text, restart_text
%endif

%if LOADER != 7 || FAT32_TEMPLATE
missing_text:   db MISSING, 13, 10
%endif
empty_text:     db 0
%if LOADER != 6
error_text:     db ERROR_TEXT
restart_text:   db RESTART_TEXT
%endif

%if LOADER == 6
        times 440 - ($ - $$) db 0
name:           db "TORVLAN SYS"
error_text:     db ERROR_TEXT
restart_text:   db RESTART_TEXT
%elif LOADER == 7
        times 477 - ($ - $$) db 0
name:           db "TORVLAN SYS"
%if FAT32_TEMPLATE
                db 0
%else
                ; The missing message is the name and the rest.
                db MISSING, 13, 10, 0
%endif
%elif LOADER == 1
name:           db "IO      SYSMSDOS   SYS"
%elif LOADER == 3
name:           db "NTLDR      "
%elif LOADER == 4
name:           db "BOOTMGR    "
%elif LOADER == 5
name:           db "PTSDOS  SYS"
%endif

        times 510 - ($ - $$) db 0
        dw 0xAA55
