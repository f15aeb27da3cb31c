; The FAT32 second-stage sector, written at reserved sectors 2 and 8 for every loader type,
; and, assembled with -DSECTOR=12, the boot manager's code sector at reserved sector 12. The
; FAT32 boot sectors of types 1-7 read it to 0000:7E00 and start it with the parameter block
; at 0000:7C00 (BP), the reads set up, and SI pointing to their loader parameters: load segment,
; start offset, most sectors, and the addresses of the loader's name, of the missing message's
; two parts, of the read error message and of the restart line. It follows the root directory's
; cluster chain to the loader, loads the loader's clusters along its chain and starts it with
; the boot drive in DL, SS:BP pointing to the boot sector.

        bits 16
        org 0x7E00

%define FAT32
%include "fat_read.inc"

P_SEGMENT       equ PARAMS
P_ENTRY         equ PARAMS + 2
P_LIMIT         equ PARAMS + 4
P_NAME          equ PARAMS + 6
P_PREFIX        equ PARAMS + 8
P_MISSING       equ PARAMS + 10
P_ERROR         equ PARAMS + 12
P_RESTART       equ PARAMS + 14

start:
        mov di, PARAMS
        mov cx, 8
        rep movsw

%define NAME_SOURCE [P_NAME]
%define SEGMENT_SOURCE [P_SEGMENT]
%define ENTRY_SOURCE [P_ENTRY]
%define LIMIT_SOURCE [P_LIMIT]
%macro MISSING_CODE 0
missing:
        mov si, [P_PREFIX]
        call print
        mov si, [P_MISSING]
        jmp short fail
disk_error:
        mov si, [P_ERROR]
fail:
        FAIL_WITH [P_RESTART]
%endmacro
%include "fat_find_load.inc"

        READ_ROUTINES

%ifdef SECTOR
        db SECTOR
%endif

        times 510 - ($ - $$) db 0
        dw 0xAA55
