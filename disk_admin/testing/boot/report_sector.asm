; The boot sector that the boot program's tests start: it writes one line on the emulator's debug
; port (0xE9) and ends the emulator through its exit port (0xF4):
;
;     BOOTED <name> dl=<DL> b2=<byte 2> d24=<byte 0x24> d40=<byte 0x40> hs=<dword 0x1C>
;
; with the values in hexadecimal as the sector found them when it started, so that the test sees
; which sector started and what the boot program put into it. A test names each copy in bytes 3
; to 10; with the mode byte (offset 0x1F0) set to 1 the sector instead goes on to its INT 19h at
; offset 506, as a boot sector that gives up does.

        bits 16
        org 0x7C00

DEBUG_PORT      equ 0xE9
EXIT_PORT       equ 0xF4

        jmp short main
        nop
name:   db "NONAME  "
        times 0x1C - ($ - $$) db 0
hidden: dd 0x11111111
        times 0x24 - ($ - $$) db 0
drive16: db 0x24
        times 0x40 - ($ - $$) db 0
drive32: db 0x40
        times 0x5A - ($ - $$) db 0

main:
        cli
        xor ax, ax
        mov ds, ax
        mov ss, ax
        mov sp, 0x7C00
        sti
        cld
        push dx
        mov si, booted
        call text
        mov si, name
        mov cx, 8
.name:  lodsb
        out DEBUG_PORT, al
        loop .name
        mov si, dl_is
        call text
        pop ax
        call hex8
        mov si, b2_is
        call text
        mov al, [0x7C02]
        call hex8
        mov si, d24_is
        call text
        mov al, [drive16]
        call hex8
        mov si, d40_is
        call text
        mov al, [drive32]
        call hex8
        mov si, hs_is
        call text
        mov al, [hidden + 3]
        call hex8
        mov al, [hidden + 2]
        call hex8
        mov al, [hidden + 1]
        call hex8
        mov al, [hidden]
        call hex8
        mov al, 10
        out DEBUG_PORT, al
        cmp byte [mode], 1
        je 0x7C00 + 506
        xor al, al
        out EXIT_PORT, al
.halt:  hlt
        jmp .halt

text:   lodsb
        test al, al
        jz .done
        out DEBUG_PORT, al
        jmp text
.done:  ret

hex8:   push ax
        shr al, 4
        call .digit
        pop ax
        and al, 0x0F
.digit: add al, '0'
        cmp al, '9'
        jbe .out
        add al, 'a' - '9' - 1
.out:   out DEBUG_PORT, al
        ret

booted: db "BOOTED ", 0
dl_is:  db " dl=", 0
b2_is:  db " b2=", 0
d24_is: db " d24=", 0
d40_is: db " d40=", 0
hs_is:  db " hs=", 0

        times 0x1F0 - ($ - $$) db 0
mode:   db 0
        times 506 - ($ - $$) db 0
        int 0x19
        dw 0
        dw 0xAA55
