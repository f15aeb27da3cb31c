; The program's own NTFS boot record: the first 3362 bytes of the 7-sector boot area of a volume
; it formats. The formatter writes the volume's figures into the parameter block (sectors per
; cluster, geometry, hidden and total sectors, the MFT and mirror clusters, record and index
; sizes, serial number); the fixed fields are given here.
;
; This record carries no loader yet: started by the BIOS, it shows that NTLDR is missing and
; waits with interrupts on, so that Ctrl+Alt+Del restarts the machine.

        bits 16
        org 0x7C00

RECORD_BYTES    equ 3362

start:
        jmp short boot
        nop
        db "NTFS    "               ; 0x03 OEM name
        dw 512                      ; 0x0B bytes per sector
        db 0                        ; 0x0D sectors per cluster (formatter)
        times 0x15 - ($ - $$) db 0
        db 0xF8                     ; 0x15 media: fixed disk
        times 0x24 - ($ - $$) db 0
        db 0x80                     ; 0x24 BIOS drive number
        db 0
        db 0x80                     ; 0x26 extended signature
        times 0x44 - ($ - $$) db 0
        db 8                        ; 0x44 clusters per index block (formatter)
        times 0x54 - ($ - $$) db 0

boot:
        cli
        xor ax, ax
        mov ds, ax
        mov ss, ax
        mov sp, 0x7C00
        sti
        cld
        mov si, missing
.show:
        lodsb
        test al, al
        jz .wait
        mov ah, 0x0E
        mov bx, 7
        int 0x10
        jmp .show
.wait:
        hlt
        jmp .wait

missing:
        db "NTLDR is missing", 13, 10
        db "Press Ctrl+Alt+Del to restart", 13, 10, 0

        times 510 - ($ - $$) db 0
        dw 0xAA55
        times RECORD_BYTES - ($ - $$) db 0
