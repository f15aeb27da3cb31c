; The program's own NTFS boot program: the first 3362 bytes of a volume's 7-sector boot area.
; The formatter (and a copy that installs it) writes the volume's figures into the parameter
; block (sectors per cluster, geometry, hidden and total sectors, the MFT and mirror clusters,
; record and index sizes, serial number); the fixed fields are given here.
;
; 1. Sector 0 reads the rest of the program (boot-area sectors 1 to 6) to 0000:7E00. Sectors
;    are read at the hidden-sectors count plus their place in the volume, with the BIOS
;    extended read when the BIOS has it and by cylinder, head and sector otherwise (the
;    geometry the BIOS reports, else the parameter block's).
; 2. The loader reads $MFT's own FILE record at the MFT's first cluster for the runs of $MFT,
;    then the root directory's record, and looks NTLDR up in its index: $INDEX_ROOT, then the
;    $INDEX_ALLOCATION blocks down the B-tree. Index blocks are addressed in clusters, or in
;    512-byte units when a block is smaller than a cluster. Every FILE record and index block
;    gets its update sequence applied.
; 3. NTLDR's unnamed $DATA is loaded whole at 2000:0000, resident or through its data runs
;    (holes read as zeros). A compressed NTLDR is refused.
; 4. NTLDR starts at 2000:0000 with the boot drive in DL and this boot sector, with its
;    parameter block, still at 0000:7C00.
;
; Failures show "A disk read error occurred", "NTLDR is missing" or "NTLDR is compressed",
; then "Press Ctrl+Alt+Del to restart", and wait with interrupts on.
;
; Sector 1 starts with the counted name "NTLDR" (length word 5, then the UTF-16 letters), as
; boot code that loads NTLDR has it: the loader compares names with it, and a copy of the
; volume to larger clusters recognises the program by it.

        bits 16
        cpu 386
        org 0x7C00

RECORD_BYTES    equ 3362
LOADER_SECTORS  equ 6

BPB             equ 0x7C00
SECTORS_PER_CLUSTER equ BPB + 0x0D
SECTORS_PER_TRACK equ BPB + 0x18
HEADS           equ BPB + 0x1A
HIDDEN          equ BPB + 0x1C
MFT_CLUSTER     equ BPB + 0x30
RECORD_SIZE     equ BPB + 0x40

; Work space past the program, all in segment 0.
MFT_RECORD      equ 0x9000          ; $MFT's own FILE record: the runs of $MFT
RECORD          equ 0xA000          ; the FILE record being read
INDEX_RUNS      equ 0x8C00          ; the runs of the root directory's index allocation
INDEX_BLOCK     equ 0xB000          ; an index block of the root directory
ATTRIBUTE_LIST  equ 0xF000          ; the attribute list of a file
INDEX_RUNS_BYTES equ 0x400
LIST_BYTES      equ 0x1000
MAX_RECORD_SECTORS equ 8
MAX_INDEX_SECTORS equ 32
MAX_DEPTH       equ 16

LOAD_SEGMENT    equ 0x2000
; NTLDR may fill memory from 2000:0000 up to the BIOS data below 640 KiB.
MAX_LOAD_SECTORS equ (0x9F000 - LOAD_SEGMENT * 16) / 512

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
        mov ss, ax
        mov sp, 0x7C00
        mov ds, ax
        mov es, ax
        sti
        cld
        jmp 0:.flat                 ; some BIOSes start at 07C0:0000
.flat:
        mov [drive], dl
        mov byte [extended], 0
        mov ax, [SECTORS_PER_TRACK]
        mov [track_sectors], ax
        mov ax, [HEADS]
        mov [head_count], ax
%ifndef FORCE_CHS
        mov ah, 0x41
        mov bx, 0x55AA
        int 0x13
        jc .geometry
        cmp bx, 0xAA55
        jne .geometry
        test cl, 1
        jz .geometry
        inc byte [extended]
        jmp .load
%endif
.geometry:
        mov ah, 0x08
        mov dl, [drive]
        xor di, di
        int 0x13
        push word 0
        pop es
        jc .load
        and cx, 0x3F
        jz .load
        mov [track_sectors], cx
        movzx dx, dh
        inc dx
        mov [head_count], dx
.load:
        mov eax, 1
        mov bx, 0x7E00
        mov cx, LOADER_SECTORS
.next:
        call read_sector
        inc eax
        add bx, 512
        loop .next
        jmp loader

; Reads volume sector EAX to ES:BX; every register is kept.
read_sector:
        pushad
        add eax, [HIDDEN]
        jc disk_error
        mov bp, 3                   ; tries
.try:
        cmp byte [extended], 0
        je .chs
        push dword 0
        push eax
        push es
        push bx
        push word 1
        push word 0x10
        mov si, sp
        mov dl, [drive]
        mov ah, 0x42
        int 0x13
        lea sp, [si + 16]
        jnc .done
        jmp .retry
.chs:
        push eax
        movzx ecx, word [track_sectors]
        jecxz disk_error
        cmp cx, 63
        ja disk_error
        xor edx, edx
        div ecx                     ; eax = track, dx = sector - 1
        inc dx
        mov cl, dl
        movzx esi, word [head_count]
        test si, si
        jz disk_error
        xor edx, edx
        div esi                     ; eax = cylinder, dx = head
        cmp eax, 1023
        ja disk_error
        mov ch, al
        shl ah, 6
        or cl, ah
        mov dh, dl
        mov dl, [drive]
        mov ax, 0x0201
        int 0x13
        pop eax
        jnc .done
.retry:
        dec bp
        jz disk_error
        push eax
        xor ax, ax
        mov dl, [drive]
        int 0x13
        pop eax
        jmp .try
.done:
        popad
        ret

disk_error:
        mov si, disk_text
; Shows the text at SI, then the restart line, and waits.
fail:
        push word 0
        pop ds
        call print
        mov si, restart_text
        call print
.wait:
        sti
        hlt
        jmp .wait

print:
        lodsb
        test al, al
        jz .end
        mov ah, 0x0E
        mov bx, 7
        int 0x10
        jmp print
.end:
        ret

disk_text:
        db "A disk read error occurred", 13, 10, 0
restart_text:
        db "Press Ctrl+Alt+Del to restart", 13, 10, 0
missing_text:
        db "NTLDR is missing", 13, 10, 0
compressed_text:
        db "NTLDR is compressed", 13, 10, 0

        times 510 - ($ - $$) db 0
        dw 0xAA55

; ---- Sector 1 on: the loader ----

ntldr_name:
        dw 5
        dw 'N', 'T', 'L', 'D', 'R'

loader:
        ; Sectors per cluster: a power of two up to 128.
        movzx eax, byte [SECTORS_PER_CLUSTER]
        test al, al
        jz disk_error
        lea dx, [eax - 1]
        test al, dl
        jnz disk_error
        mov [cluster_sectors], eax
        ; The FILE record size: clusters, or 2^-n bytes for a negative byte.
        movsx eax, byte [RECORD_SIZE]
        test eax, eax
        jg .clusters
        neg eax
        sub eax, 9
        jb disk_error
        cmp eax, 3
        ja disk_error
        mov cl, al
        mov eax, 1
        shl eax, cl
        jmp .record
.clusters:
        mul dword [cluster_sectors]
.record:
        cmp eax, MAX_RECORD_SECTORS
        ja disk_error
        mov [record_sectors], eax

        ; $MFT's own record, at the MFT's first cluster.
        cmp dword [MFT_CLUSTER + 4], 0
        jne disk_error
        mov eax, [MFT_CLUSTER]
        mul dword [cluster_sectors]
        jc disk_error
        mov cx, [record_sectors]
        mov bx, MFT_RECORD
.mft:
        call read_sector
        inc eax
        add bx, 512
        loop .mft
        mov di, MFT_RECORD
        call check_record
        mov eax, 0x80
        xor cl, cl
        call find_attribute
        jc disk_error
        cmp byte [bx + 8], 0
        je disk_error
        mov ax, [bx + 0x20]
        add ax, bx
        mov [mft_runs], ax

        ; The root directory (record 5) and its index "$I30": the runs of its allocation
        ; first, copied, since the root may lie in another record of the directory.
        mov word [index_runs], 0
        mov eax, 5
        mov edx, 0xA0
        mov cl, 4
        call find_in_file
        jc .root
        cmp byte [bx + 8], 0
        je .root
        mov si, [bx + 0x20]
        mov cx, [bx + 4]
        sub cx, si
        jbe disk_error
        cmp cx, INDEX_RUNS_BYTES
        ja disk_error
        add si, bx
        mov di, INDEX_RUNS
        rep movsb
        mov word [index_runs], INDEX_RUNS
.root:
        mov eax, 5
        mov edx, 0x90
        mov cl, 4
        call find_in_file
        jc missing
        cmp byte [bx + 8], 0
        jne missing
        mov si, [bx + 0x14]
        add si, bx                  ; the index root's value
        mov eax, [si + 8]           ; bytes per index block
        test ax, 511
        jnz disk_error
        shr eax, 9
        jz disk_error
        cmp eax, MAX_INDEX_SECTORS
        ja disk_error
        mov [index_sectors], eax
        ; Blocks are numbered in clusters, or in 512-byte units when smaller than a cluster.
        mov edx, [cluster_sectors]
        cmp eax, edx
        jae .unit
        mov edx, 1
.unit:
        mov [vcn_sectors], edx
        add si, 0x10                ; the index header
        mov byte [depth], 0

; SI = an index header: walks its entries for NTLDR, in collation order.
search:
        mov bx, si
        add bx, [si]                ; the first entry
        mov di, si
        add di, [si + 4]            ; the end of the entries
.entry:
        cmp bx, di
        jae missing
        test byte [bx + 0x0C], 2    ; the last entry: only a subnode
        jnz .descend
        call compare_name
        je found
        jb .descend
        mov ax, [bx + 8]
        cmp ax, 0x10
        jb missing
        add bx, ax
        jmp .entry
.descend:
        test byte [bx + 0x0C], 1
        jz missing
        inc byte [depth]
        cmp byte [depth], MAX_DEPTH
        ja missing
        mov si, [index_runs]
        test si, si
        jz missing
        add bx, [bx + 8]
        cmp dword [bx - 4], 0
        jne missing
        mov eax, [bx - 8]           ; the subnode's block number
        mul dword [vcn_sectors]
        jc disk_error
        mov ecx, [index_sectors]
        push word INDEX_BLOCK >> 4
        pop es
        xor bx, bx
        call read_stream
        push word 0
        pop es
        mov di, INDEX_BLOCK
        mov cx, [index_sectors]
        call fixup
        cmp dword [INDEX_BLOCK], 'INDX'
        jne disk_error
        mov si, INDEX_BLOCK + 0x18
        jmp search

; The entry at BX names NTLDR: load its unnamed data and start it.
found:
        cmp word [bx + 4], 0
        jne missing
        mov eax, [bx]
        mov edx, 0x80
        xor cl, cl
        call find_in_file
        jc missing
        test byte [bx + 0x0C], 0xFF ; the compression method
        jnz compressed
        push word LOAD_SEGMENT
        pop es
        cmp byte [bx + 8], 0
        jne .runs
        mov cx, [bx + 0x10]         ; a resident value
        mov si, [bx + 0x14]
        add si, bx
        xor di, di
        rep movsb
        jmp .start
.runs:
        cmp dword [bx + 0x34], 0
        jne disk_error
        mov ecx, [bx + 0x30]        ; the data size
        cmp ecx, MAX_LOAD_SECTORS * 512
        ja disk_error
        add ecx, 511
        shr ecx, 9
        jecxz .start
        mov si, [bx + 0x20]
        add si, bx
        xor eax, eax
        xor bx, bx
        call read_stream
.start:
        mov dl, [drive]
        jmp LOAD_SEGMENT:0

missing:
        mov si, missing_text
        jmp fail
compressed:
        mov si, compressed_text
        jmp fail

; Reads FILE record EAX and finds the attribute of type EDX (its first extent) with a name of
; CL characters in it, or through its attribute list in another record of the file: BX = the
; attribute in RECORD, carry set when there is none.
find_in_file:
        mov [file_record], eax
        mov [wanted_type], edx
        mov [wanted_name], cl
        call read_record
        mov eax, [wanted_type]
        mov cl, [wanted_name]
        call find_attribute
        jnc .found
        mov eax, 0x20
        xor cl, cl
        call find_attribute
        jc .none
        cmp byte [bx + 8], 0
        jne .stream
        mov cx, [bx + 0x10]         ; a resident list
        cmp cx, LIST_BYTES
        ja disk_error
        mov si, [bx + 0x14]
        add si, bx
        mov di, ATTRIBUTE_LIST
        push cx
        rep movsb
        pop cx
        jmp .scan
.stream:
        cmp dword [bx + 0x34], 0
        jne disk_error
        mov ecx, [bx + 0x30]
        cmp ecx, LIST_BYTES
        ja disk_error
        push cx
        add cx, 511
        shr cx, 9
        jcxz .empty
        mov si, [bx + 0x20]
        add si, bx
        xor eax, eax
        push word ATTRIBUTE_LIST >> 4
        pop es
        xor bx, bx
        call read_stream
        push word 0
        pop es
.empty:
        pop cx
.scan:
        mov si, ATTRIBUTE_LIST
        mov di, si
        add di, cx                  ; the end of the list
.entry:
        lea ax, [si + 0x1A]
        cmp ax, di
        ja .none
        mov eax, [si]
        cmp eax, [wanted_type]
        jne .next
        mov al, [si + 6]
        cmp al, [wanted_name]
        jne .next
        mov eax, [si + 8]           ; the lowest VCN: the first extent only
        or eax, [si + 12]
        jnz .next
        cmp word [si + 0x14], 0
        jne .none
        mov eax, [si + 0x10]        ; the record that holds it
        cmp eax, [file_record]
        je .next
        call read_record
        mov eax, [wanted_type]
        mov cl, [wanted_name]
        jmp find_attribute
.next:
        mov ax, [si + 4]
        cmp ax, 0x1A
        jb .none
        add si, ax
        jmp .entry
.found:
        ret
.none:
        stc
        ret

; Reads FILE record EAX through the runs of $MFT to RECORD, checked; DI = RECORD.
read_record:
        mul dword [record_sectors]
        jc disk_error
        mov ecx, [record_sectors]
        push si
        mov si, [mft_runs]
        push word RECORD >> 4
        pop es
        xor bx, bx
        call read_stream
        pop si
        push word 0
        pop es
        mov di, RECORD
; Applies the update sequence of the FILE record at DI and checks that it is one in use.
check_record:
        mov cx, [record_sectors]
        call fixup
        cmp dword [di], 'FILE'
        jne disk_error
        test byte [di + 0x16], 1
        jz missing
        ret

; Applies the update sequence of the CX sectors at DI: the last word of each sector must hold
; the sequence number and gets back the word saved for it.
fixup:
        pusha
        mov si, [di + 4]
        mov dx, [di + 6]
        dec dx
        cmp dx, cx
        jne disk_error
        cmp si, 0x200 - 2
        ja disk_error
        add si, di
        lodsw
        mov bx, ax
        add di, 510
.sector:
        cmp [di], bx
        jne disk_error
        lodsw
        mov [di], ax
        add di, 512
        dec dx
        jnz .sector
        popa
        ret

; Finds the attribute of type EAX with a name of CL characters in the FILE record at DI:
; BX = the attribute, carry set when there is none. DI and SI are kept.
find_attribute:
        mov bx, [di + 0x14]
        add bx, di
.next:
        mov dx, bx
        sub dx, di
        shr dx, 9
        cmp dx, [record_sectors]
        jae .none
        mov edx, [bx]
        cmp edx, 0xFFFFFFFF
        je .none
        cmp edx, eax
        jne .skip
        cmp [bx + 9], cl
        jne .skip
        clc
        ret
.skip:
        mov dx, [bx + 4]
        cmp dx, 0x18
        jb .none
        add bx, dx
        jmp .next
.none:
        stc
        ret

; Compares "NTLDR" with the name of the index entry at BX, letters in upper case: ZF set when
; equal, CF set when "NTLDR" sorts first. Every register is kept.
compare_name:
        pusha
        movzx cx, byte [bx + 0x50]
        lea si, [bx + 0x52]
        mov di, ntldr_name + 2
        mov dx, 5
.unit:
        test dx, dx
        jz .target_ends
        jcxz .greater
        lodsw
        cmp ax, 'a'
        jb .compare
        cmp ax, 'z'
        ja .compare
        sub ax, 0x20
.compare:
        cmp [di], ax
        jne .done
        add di, 2
        dec dx
        dec cx
        jmp .unit
.target_ends:
        jcxz .equal
        mov ax, 0                   ; "NTLDR" is a prefix of the name: it sorts first
        cmp ax, 1
        jmp .done
.greater:
        mov ax, 1
        cmp ax, 0
        jmp .done
.equal:
        cmp ax, ax
.done:
        popa
        ret

; Reads ECX sectors of a stream from its sector EAX, through its runs at SI, to ES:BX; ES
; moves on by a sector for each. ES is kept.
read_stream:
        push es
.sector:
        push eax
        call map_sector
        jc .hole
        call read_sector
        jmp .on
.hole:
        push cx
        push di
        mov di, bx
        mov cx, 256
        xor ax, ax
        rep stosw
        pop di
        pop cx
.on:
        pop eax
        inc eax
        mov dx, es
        add dx, 0x20
        mov es, dx
        dec ecx
        jnz .sector
        pop es
        ret

; EAX = the volume sector of stream sector EAX, through the runs at SI; carry set when it lies
; in a hole. A sector past the runs is a read error. Other registers are kept.
map_sector:
        push ebx
        push ecx
        push edx
        push si
        push edi
        push bp
        xor edx, edx
        div dword [cluster_sectors]
        push edx                    ; the sector inside its cluster
        mov ebx, eax                ; the cluster in the stream
        xor ecx, ecx                ; the first cluster of the run
        xor edi, edi                ; the run's volume cluster
.run:
        lodsb
        test al, al
        jz disk_error
        mov ah, al
        shr ah, 4
        movzx bp, ah                ; no offset: a hole
        push ax
        and al, 0x0F
        mov ah, 0
        call read_field
        mov edx, eax                ; the run's length
        pop ax
        test edx, edx
        jz disk_error
        mov al, ah
        mov ah, 1
        call read_field
        add edi, eax
        mov eax, ebx
        sub eax, ecx
        cmp eax, edx
        jb .found
        add ecx, edx
        jmp .run
.found:
        test bp, bp
        jz .hole
        add eax, edi
        mul dword [cluster_sectors]
        jc disk_error
        pop edx
        add eax, edx
        jc disk_error
        clc
        jmp .out
.hole:
        pop edx
        stc
.out:
        pop bp
        pop edi
        pop si
        pop edx
        pop ecx
        pop ebx
        ret

; EAX = the low 32 bits of the AL-byte field at SI (sign-extended when AH is set); SI moves
; past it.
read_field:
        push cx
        push di
        cmp al, 8
        ja disk_error
        mov dword [field], 0
        mov dword [field + 4], 0
        mov di, field
        movzx cx, al
        jcxz .done
.copy:
        lodsb
        mov [di], al
        inc di
        loop .copy
        test ah, ah
        jz .done
        test al, 0x80
        jz .done
.extend:
        cmp di, field + 8
        jae .done
        mov byte [di], 0xFF
        inc di
        jmp .extend
.done:
        mov eax, [field]
        pop di
        pop cx
        ret


        times RECORD_BYTES - ($ - $$) db 0

; Variables past the program.
absolute 0x8A00
drive:          resb 1
extended:       resb 1
depth:          resb 1
                resb 1
track_sectors:  resw 1
head_count:     resw 1
mft_runs:       resw 1
index_runs:     resw 1
cluster_sectors: resd 1
record_sectors: resd 1
index_sectors:  resd 1
vcn_sectors:    resd 1
field:          resb 8
file_record:    resd 1
wanted_type:    resd 1
wanted_name:    resb 1
