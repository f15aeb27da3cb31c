; A stand-in for the loader file a FAT boot sector starts, for the boot tests. It checks the
; start contract of one loader kind and reports on qemu's debug port (0xE9), then ends the
; emulator (isa-debug-exit at 0xF4). Assembled with one of:
;   -DDOS      IO.SYS of DOS / Windows 9x: its first 4 sectors at 0000:0700, started at
;              0070:0200 (so the code starts in its second sector; only those 4 sectors count)
;   -DNT       NTLDR, CMLDR and BOOTMGR: the whole file at 2000:0000, started there
;   -DPTSDOS   PTSDOS.SYS: the whole file at 0000:0700, started at 0070:0000
;   -DMANAGER  the program's boot manager loader: the whole file at 1000:0000, started there
; Every kind: the boot drive in DL (reported as "dl=XX"), SS:BP = 0000:7C00 pointing to the
; boot sector, which is still there: the 512 bytes at 0000:7C00 equal the disk's first sector
; (read by CHS), but for the drive field, where the boot sector puts DL. The whole-file kinds
; also check the file's last 8 bytes ("TAIL END") in memory, so that every cluster was loaded.
; The report: "start ok dl=80 bp ok sector ok tail ok" (a "BAD" in place of a failed "ok").

        bits 16

%ifdef DOS
LOAD_SEGMENT equ 0x0070
ENTRY equ 0x0200
%elifdef NT
LOAD_SEGMENT equ 0x2000
ENTRY equ 0
%elifdef PTSDOS
LOAD_SEGMENT equ 0x0070
ENTRY equ 0
%elifdef MANAGER
LOAD_SEGMENT equ 0x1000
ENTRY equ 0
%else
%error "a start contract is needed"
%endif

FILE_BYTES equ 6144

        org 0
%if ENTRY
        times ENTRY db 0xCC
%endif
start:
        mov [cs:saved_dx], dx
        mov [cs:saved_bp], bp
        mov [cs:saved_ss], ss
        call .here
.here:
        pop ax
        mov bx, cs
        push cs
        pop ds
        cmp ax, .here
        jne .started
        cmp bx, LOAD_SEGMENT
.started:
        pushf
        mov si, text_start
        call say
        popf
        call result
        mov si, text_dl
        call say
        mov al, [saved_dx]
        call hex
        mov si, text_bp
        call say
        cmp word [saved_bp], 0x7C00
        jne .bp_done
        cmp word [saved_ss], 0
.bp_done:
        call result
        ; The disk's first sector by CHS (cylinder 0, head 0, sector 1) at 8000:0000.
        mov si, text_sector
        call say
        mov ax, 0x8000
        mov es, ax
        xor bx, bx
        mov ax, 0x0201
        mov cx, 1
        mov dx, [saved_dx]
        mov dh, 0
        int 0x13
        jnc .sector_read
        or cx, 1                       ; not zero: failed
        jmp .sector_done
.sector_read:
        push ds
        xor ax, ax
        mov ds, ax
        mov si, 0x7C00
        xor di, di
        ; The drive field: byte 36 (FAT12/16) or 64 (FAT32, no 16-bit FAT size).
        mov bx, 36
        cmp word [0x7C00 + 22], 0
        jne .compare
        mov bx, 64
.compare:
        mov al, [si + bx]
        mov [es:bx], al
        mov cx, 512
        repe cmpsb
        pop ds
.sector_done:
        call result
%ifndef DOS
        mov si, text_tail
        call say
        ; The file's last bytes: LOAD_SEGMENT:0 plus the file's size minus 8 (ENTRY is 0 here).
        mov ax, LOAD_SEGMENT + (FILE_BYTES - 8) / 16
        mov es, ax
        mov di, (FILE_BYTES - 8) % 16
        mov si, tail
        mov cx, 8
        repe cmpsb
        call result
%endif
        mov al, 10
        out 0xE9, al
        mov al, 0
        out 0xF4, al
.halt:
        hlt
        jmp .halt

; Reports " ok" when the zero flag is set, else " BAD".
result:
        mov si, text_ok
        je .say
        mov si, text_bad
.say:
        call say
        ret

say:
        lodsb
        test al, al
        jz .end
        out 0xE9, al
        jmp say
.end:
        ret

hex:
        push ax
        shr al, 4
        call .digit
        pop ax
        and al, 15
.digit:
        add al, '0'
        cmp al, '9'
        jbe .out
        add al, 'A' - '9' - 1
.out:
        out 0xE9, al
        ret

saved_dx:       dw 0
saved_bp:       dw 0
saved_ss:       dw 0
text_start:     db "start", 0
text_dl:        db " dl=", 0
text_bp:        db " bp", 0
text_sector:    db " sector", 0
text_tail:      db " tail", 0
text_ok:        db " ok", 0
text_bad:       db " BAD", 0

        times FILE_BYTES - 8 - ($ - $$) db 0x5A
tail:   db "TAIL END"
