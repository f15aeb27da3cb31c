; A FAT32 reserved code sector of the program's own (the second-stage sector at reserved
; sectors 2 and 8, the code sector at 12). The program's type-0 boot sector needs neither; a
; boot sector of another kind that jumps here finds no loader of its own and gets the
; non-system message, a key press and INT 19h. Loaded anywhere: the code is position
; independent.

        bits 16

start:
        cli
        xor ax, ax
        mov ss, ax
        mov sp, 0x7C00
        sti
        cld
        call .here
.here:
        pop si
        add si, message - .here
        push cs
        pop ds
%include "show_and_reboot.inc"

message:        db "Non-system disk, press any key...", 0
%ifdef SECTOR
                db SECTOR
%endif

        times 510 - ($ - $$) db 0
        dw 0xAA55
