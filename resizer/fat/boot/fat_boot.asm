; The program's own FAT boot sector (loader type 0), for FAT12/16 and, assembled with -DFAT32,
; for FAT32. The formatter fills in the parameter block from byte 11 to the code area.
;
; 1. It finds the loader "TORVLAN SYS" in the root directory: the fixed root area of FAT12/16,
;    the root directory's first cluster on FAT32.
; 2. It loads the loader's first cluster at 1000:0000 and starts it there with the boot drive
;    in DL.
; 3. Without the loader, or when a read fails, it shows "Non-system disk, press any key...",
;    waits for a key and asks the BIOS to boot the next device (INT 19h).
;
; Sectors are read by the BIOS extended read at the hidden-sectors count plus their place in
; the volume.

        bits 16
        org 0x7C00

%ifdef FAT32
CODE_AT equ 90
%else
CODE_AT equ 62
%endif

BPB             equ 0x7C00
SECTORS_PER_CLUSTER equ BPB + 13
RESERVED        equ BPB + 14
FAT_COUNT       equ BPB + 16
ROOT_ENTRIES    equ BPB + 17
FAT_SIZE16      equ BPB + 22
HIDDEN          equ BPB + 28
FAT_SIZE32      equ BPB + 36
ROOT_CLUSTER    equ BPB + 44

BUFFER          equ 0x0500
LOAD_SEGMENT    equ 0x1000

start:
        jmp near boot
        db "TORVLAN0"
        times CODE_AT - ($ - $$) db 0

boot:
        cli
        xor ax, ax
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, 0x7C00
        sti
        cld
        mov [drive], dl

        ; eax = first sector after the FATs
        mov eax, [HIDDEN]
        movzx ebx, word [RESERVED]
        add eax, ebx
        movzx ecx, byte [FAT_COUNT]
%ifdef FAT32
        mov ebx, [FAT_SIZE32]
%else
        movzx ebx, word [FAT_SIZE16]
%endif
        imul ebx, ecx
        add eax, ebx
%ifdef FAT32
        mov [data_start], eax
        mov eax, [ROOT_CLUSTER]
        call cluster_sector
        movzx cx, byte [SECTORS_PER_CLUSTER]
%else
        movzx ecx, word [ROOT_ENTRIES]
        add ecx, 15
        shr ecx, 4
        lea ebx, [eax + ecx]
        mov [data_start], ebx
%endif

search:
        jcxz not_found
        push cx
        push eax
        mov bx, BUFFER
        mov cx, 1
        call read
        pop eax
        pop cx
        jc not_found
        mov di, BUFFER
.entry:
        cmp byte [di], 0
        je not_found
        push cx
        push di
        mov si, loader
        mov cx, 11
        repe cmpsb
        pop di
        pop cx
        je found
        add di, 32
        cmp di, BUFFER + 512
        jb .entry
        inc eax
        dec cx
        jmp search

found:
%ifdef FAT32
        mov ax, [di + 20]
        shl eax, 16
        mov ax, [di + 26]
%else
        movzx eax, word [di + 26]
%endif
        call cluster_sector
        mov bx, LOAD_SEGMENT
        mov es, bx
        xor bx, bx
        movzx cx, byte [SECTORS_PER_CLUSTER]
        call read
        jc not_found
        mov dl, [drive]
        jmp LOAD_SEGMENT:0

not_found:
        mov si, message
%include "show_and_reboot.inc"

; eax: cluster number -> eax: absolute sector of the cluster.
cluster_sector:
        sub eax, 2
        movzx ebx, byte [SECTORS_PER_CLUSTER]
        mul ebx
        add eax, [data_start]
        ret

; Reads cx sectors at absolute sector eax into es:bx; carry set on failure.
read:
        mov [packet_count], cx
        mov [packet_offset], bx
        mov [packet_segment], es
        mov [packet_sector], eax
        mov si, packet
        mov ah, 0x42
        mov dl, [drive]
        int 0x13
        ret

drive:          db 0
data_start:     dd 0
packet:         db 16, 0
packet_count:   dw 0
packet_offset:  dw 0
packet_segment: dw 0
packet_sector:  dd 0, 0
message:        db "Non-system disk, press any key...", 0
loader:         db "TORVLAN SYS"

        times 510 - ($ - $$) db 0
        dw 0xAA55
