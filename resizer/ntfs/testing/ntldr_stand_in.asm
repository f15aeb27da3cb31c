; A stand-in NTLDR for the boot tests, SIZE bytes long (a small one stays resident in its FILE
; record, a large one has data runs and spans more than one 64 KiB segment).
;
; It checks the start contract of the NTFS boot program:
; - registers: CS:IP = 2000:0000 and the boot drive in DL (0x80, the first hard disk);
; - load address: the whole file at 2000:0000, every byte past the code where it belongs (the
;   byte at offset i is (i & 0xFF) ^ ((i >> 9) & 0xFF), so a sector read to the wrong place
;   or left out is seen);
; - boot sector in memory: the volume's NTFS boot sector still at 0000:7C00 (OEM name
;   "NTFS    ", 0x55 0xAA at 0x1FE).
; It writes "NTLDR STARTED" or "NTLDR BAD <what>" to qemu's debug port (0xE9) and ends the
; emulator through port 0xF4.

        bits 16
        cpu 386
        org 0

%ifndef SIZE
%define SIZE 600
%endif
PATTERN_AT equ 0x200

        call here
here:
        pop ax
        mov bx, cs
        push cs
        pop ds
        mov si, bad_ip
        cmp ax, here
        jne report
        mov si, bad_cs
        cmp bx, 0x2000
        jne report
        mov si, bad_drive
        cmp dl, 0x80
        jne report
        xor ax, ax
        mov es, ax
        mov si, bad_sector
        cmp dword [es:0x7C03], 'NTFS'
        jne report
        cmp dword [es:0x7C07], '    '
        jne report
        cmp word [es:0x7DFE], 0xAA55
        jne report
        mov si, bad_data
        mov ecx, PATTERN_AT
.byte:
        cmp ecx, SIZE
        jae .good
        mov eax, ecx
        shr eax, 4
        add ax, 0x2000
        mov es, ax
        mov di, cx
        and di, 15
        mov eax, ecx
        shr eax, 9
        xor al, cl
        cmp [es:di], al
        jne report
        inc ecx
        jmp .byte
.good:
        mov si, good
report:
        lodsb
        test al, al
        jz .end
        out 0xE9, al
        jmp report
.end:
        mov al, 0
        out 0xF4, al
.wait:
        hlt
        jmp .wait

good:       db "NTLDR STARTED", 0
bad_ip:     db "NTLDR BAD IP", 0
bad_cs:     db "NTLDR BAD CS", 0
bad_drive:  db "NTLDR BAD DL", 0
bad_sector: db "NTLDR BAD BOOT SECTOR", 0
bad_data:   db "NTLDR BAD DATA", 0

        times PATTERN_AT - ($ - $$) db 0
%assign i PATTERN_AT
%rep SIZE - PATTERN_AT
        db (i & 0xFF) ^ ((i >> 9) & 0xFF)
%assign i i + 1
%endrep
