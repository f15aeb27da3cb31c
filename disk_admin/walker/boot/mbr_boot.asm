; The program's MBR boot program: bytes 0 to 425 of an MBR that the partition walker writes.
; The boot-entry record (426-439), the disk signature (440-443) and the partition table
; (446-509) follow it in the same sector; the build refuses a program that outgrows its place.
;
; 1. The BIOS loads the sector at 0x7C00; the program moves itself to 0x0600 and goes on there.
; 2. When the boot-entry record of its sector is valid (14 bytes adding up to 0, ending with the
;    length 14) and its drive byte has bit 7, it starts the boot entry's sector from that drive.
; 3. Otherwise it starts the first entry whose type is neither 0 nor extended (0x05, 0x0F) and
;    whose boot indicator has bit 7, loading the partition's first sector from the boot drive.
; 4. It reads by the BIOS extended read where the drive offers it (installation check with
;    0x55AA), else by CHS computed from the drive's geometry; up to 5 attempts, with a reset of
;    the drive between two.
; 5. The sector loaded must end with 0xAA55. Before it starts a partition's boot sector it puts
;    what the partition's type calls for into it:
;      types 0x01, 0x04, 0x06, 0x0E (FAT16 layout) and 0x07 (NTFS, the same place): the boot
;        drive into the drive-number byte at 0x24;
;      types 0x0B, 0x0C (FAT32 layout): the boot drive into the drive-number byte at 0x40;
;      all of these: the partition's first sector into the hidden-sector count at 0x1C;
;      the LBA types 0x0C and 0x0E: 0x0E into byte 2, which tells their boot code to read by
;        the extended read.
;    A boot entry's sector is started as it stands. In every sector it starts, an INT 19h at
;    offset 506 (the reboot of a boot sector that gives up) becomes INT 60h, whose vector the
;    program points at its own floppy prompt, so that the user can start a floppy instead.
; 6. On failure it prints "MBR Error " and 1 (no startable entry), 2 (read failure) or 3 (no
;    0xAA55), then "Press any key to boot from floppy...", waits for a key and starts the first
;    sector of drive 0 the same way (a failure there comes back to the prompt).
;
; DL holds the drive and DS:SI the partition's entry (0 for a boot entry) when a sector starts.

        bits 16
        cpu 386
        org 0x0600

RELOC           equ 0x0600
LOAD            equ 0x7C00
RECORD          equ RELOC + 426
RECORD_SIZE     equ 14
RECORD_DRIVE    equ RECORD + 8
RECORD_LENGTH   equ RECORD + 12
TABLE           equ RELOC + 446
SIGNATURE       equ 0xAA55
PROMPT_VECTOR   equ 0x60
ATTEMPTS        equ 5

start:
        mov si, LOAD
        mov bx, relocated
; Sets the segments and the stack, copies 512 bytes from SI to RELOC and goes on at 0:BX.
reset:
        xor ax, ax
        mov ss, ax
        mov sp, LOAD
        mov ds, ax
        mov es, ax
        cld
        mov di, RELOC
        mov cx, 256
        rep movsw
        push ax
        push bx
        retf

; Reached through the prompt vector from a started sector, whose segments and stack are its own:
; the copy onto itself changes nothing.
floppy_prompt:
        mov si, RELOC
        mov bx, prompt_user
        jmp reset

; DL is the boot drive from here on, until a drive is chosen; CX is 0.
relocated:
        mov si, RECORD
        mov cl, RECORD_SIZE
        xor ah, ah
.sum:   lodsb
        add ah, al
        loop .sum
        jnz active_entry
        cmp word [si - 2], RECORD_SIZE
        jne active_entry
        mov al, [RECORD_DRIVE]
        test al, al
        jns active_entry
        xchg ax, dx
        mov eax, [RECORD]
        mov bp, NO_ENTRY
        jmp load

active_entry:
        mov bp, TABLE
        mov cl, 4
.scan:  test byte [bp], 0x80
        jz .next
        mov al, [bp + 4]
        test al, al
        jz .next
        cmp al, 0x05
        je .next
        cmp al, 0x0F
        jne found_entry
.next:  add bp, 16
        loop .scan
        mov al, '1'

fail:
        mov [digit], al
        mov si, error_text
        jmp wait_key
prompt_user:
        mov si, prompt_text
wait_key:
        call print
        xor ah, ah
        int 0x16
        xor eax, eax
        cdq
        mov bp, NO_ENTRY
        jmp load

found_entry:
        mov eax, [bp + 8]

; Loads sector EAX of drive DL and starts it; BP is its partition's entry.
load:
        call read_sector
        mov al, '2'
        jc fail
        inc ax
        cmp word [LOAD + 510], SIGNATURE
        jne fail
        ; What the partition's type calls for (the bits of a mask stand for types 0 to 0x0F).
        movzx bx, byte [bp + 4]
        cmp bl, 0x0F
        ja .patched
        mov di, LOAD + 0x24
        mov ax, FAT16_LAYOUT
        bt ax, bx
        jc .layout
        mov di, LOAD + 0x40
        mov ax, FAT32_LAYOUT
        bt ax, bx
        jnc .patched
.layout:
        mov [di], dl
        mov eax, [bp + 8]
        mov [LOAD + 0x1C], eax
        mov ax, LBA_TYPES
        bt ax, bx
        jnc .patched
        mov byte [LOAD + 2], 0x0E
.patched:
        cmp word [LOAD + 506], 0x19CD
        jne .start
        mov byte [LOAD + 507], PROMPT_VECTOR
        mov dword [PROMPT_VECTOR * 4], floppy_prompt
.start: jmp LOAD

; Reads sector EAX of drive DL to 0:LOAD, keeping DL; carry set on failure.
read_sector:
        mov [packet_sector], eax
        mov cx, ATTEMPTS
.attempt:
        push cx
        mov ah, 0x41
        mov bx, 0x55AA
        int 0x13
        jc .chs
        cmp bx, 0xAA55
        jne .chs
        mov si, packet
        mov ah, 0x42
        int 0x13
        jmp .result
.chs:
        push dx
        mov ah, 0x08
        push es
        int 0x13
        pop es
        jc .no_chs
        and ecx, 0x3F
        jz .no_chs
        movzx ebx, dh
        inc bx
        mov eax, [packet_sector]
        xor edx, edx
        div ecx
        inc dx
        mov cl, dl
        xor edx, edx
        div ebx
        cmp eax, 1023
        ja .no_chs
        mov dh, dl
        mov ch, al
        shl ah, 6
        or cl, ah
        pop bx
        mov dl, bl
        mov bx, LOAD
        mov ax, 0x0201
        int 0x13
        jmp .result
.no_chs:
        pop dx
        stc
.result:
        pop cx
        jnc .done
        xor ah, ah
        int 0x13
        loop .attempt
        stc
.done:
        ret

; Prints the zero-terminated text at SI.
print_char:
        mov ah, 0x0E
        xor bx, bx
        int 0x10
print:  lodsb
        test al, al
        jnz print_char
        ret

FAT16_LAYOUT    equ (1 << 0x01) | (1 << 0x04) | (1 << 0x06) | (1 << 0x07) | (1 << 0x0E)
FAT32_LAYOUT    equ (1 << 0x0B) | (1 << 0x0C)
LBA_TYPES       equ (1 << 0x0C) | (1 << 0x0E)

error_text              db "MBR Error "
digit                   db "0", 13, 10
prompt_text             db "Press any key to boot from floppy...", 0

packet:                 db 16, 0
                        dw 1
                        dw LOAD, 0
packet_sector:          dd 0, 0
; The entry of a sector started as it stands: its type byte is the first byte of the packet's
; high sector word, which is always 0.
NO_ENTRY                equ packet_sector

        times 426 - ($ - $$) db 0
