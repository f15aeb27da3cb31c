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
.print:
        lodsb
        test al, al
        jz .wait
        mov ah, 0x0E
        mov bx, 7
        int 0x10
        jmp .print
.wait:
        xor ah, ah
        int 0x16
        int 0x19

message:        db "Non-system disk, press any key...", 0
%ifdef SECTOR
                db SECTOR
%endif

        times 510 - ($ - $$) db 0
        dw 0xAA55
