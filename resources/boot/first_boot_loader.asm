; First-boot loader, installed in sector 0 of a freshly cloned disk in front of the rest
; of the source's boot code. On the first start from that disk it puts the source's own
; boot code back into sector 0, from the copy kept in the boot track, and restarts the
; machine, so that from then on the disk starts exactly as the source did.
;
; The BIOS loads it at 0000:7C00. It addresses itself through DS = 07C0h, so every
; address below is an offset into the sector. The image is exactly 236 bytes: the bytes
; after it in sector 0 are the rest of the real boot code and are never used here.
        bits 16
        cpu 386
        org 0

PACKET_BYTES    equ 16
WORK_SECTOR0    equ 512          ; work-area offset of the copy of sector 0
BOOT_CODE_BYTES equ 446          ; what is restored: boot code and disk signature, not the table
BIOS_DATA       equ 0x40
BASE_MEMORY_KIB equ 0x13         ; word in the BIOS data area
WARM_RESTART    equ 0x72         ; word in the BIOS data area

; Places the next byte at a fixed offset of the image; a negative count (code grown past
; the place) stops the assembly.
%macro place 1
        times (%1) - ($ - $$) db 0
%endmacro

        jmp short main
        nop
signature:
        db "TAVKLOAD"
savedMbrLba:
        db 2                     ; replaced by the installer with the saved record's LBA

        place 12
main:
        cld
        mov ax, 0x07C0
        mov ds, ax
        xor ax, ax
        mov ss, ax               ; a move to SS holds off interrupts for the next instruction
        mov sp, 0x7C00
        ; The drive the BIOS started us from. When this disk is not the machine's first
        ; disk, drive 80h is another disk, whose sector 0 must not be rewritten; a BIOS
        ; that passes no hard-disk number gets 80h.
        test dl, dl
        js .driveKnown
        mov dl, 0x80
.driveKnown:
        mov [bootDrive], dl

        ; The last KiB of conventional memory below what the BIOS reports holds the
        ; saved record at offset 0 and the current sector 0 at WORK_SECTOR0. SS is 0, so
        ; it reaches the BIOS data area.
        mov ax, [ss:BIOS_DATA * 16 + BASE_MEMORY_KIB]
        dec ax
        shl ax, 6
        mov es, ax

        ; The routines keep EDX, BX and CL, so they are set once for all three transfers.
        movzx eax, byte [savedMbrLba]
        xor edx, edx
        xor bx, bx
        mov cl, 1
        call ReadSectors
        jc stop
        ; Only a boot record is restored, and never another loader: the first would leave
        ; a disk that cannot start, the second one that restarts for ever.
        cmp word [es:510], 0xAA55
        jne stop
        cmp dword [es:signature], 'TAVK'
        je stop

        xor eax, eax
        mov bx, WORK_SECTOR0
        call ReadSectors
        jc stop

        ; The boot code over the copy of sector 0; its partition table and boot signature
        ; (the destination's) stay.
        xor si, si
        mov di, bx
        mov cx, BOOT_CODE_BYTES
        rep es movsb

        xor eax, eax
        mov cl, 1
        call WriteSectors
        jc stop

        ; A warm restart: the BIOS skips its memory test.
        mov word [ss:BIOS_DATA * 16 + WARM_RESTART], 0x1234
        jmp far [restart]

stop:
        sti
        hlt
        jmp stop

bootDrive:
        db 0x80

        place 140
restart:
        dw 0x0000, 0xFFFF

        place 144
packet:                          ; extended-disk address packet
        db PACKET_BYTES
        times PACKET_BYTES - 1 db 0

; Both routines: LBA in EDX:EAX, buffer in ES:BX, sector count in CL; carry set on failure.
        place 160
ReadSectors:
        mov si, packet
        mov byte [si], PACKET_BYTES
        mov [si + 2], cl
        mov [si + 4], bx
        mov [si + 6], es
        mov [si + 8], eax
        mov [si + 12], edx
        mov ah, 0x42
        mov dl, [bootDrive]
        int 0x13
        mov dl, [si + 12]        ; the caller's EDX back whole
        ret

        place 198
WriteSectors:
        mov si, packet
        mov byte [si], PACKET_BYTES
        mov [si + 2], cl
        mov [si + 4], bx
        mov [si + 6], es
        mov [si + 8], eax
        mov [si + 12], edx
        mov ax, 0x4300           ; AL = 0: write without verify
        mov dl, [bootDrive]
        int 0x13
        mov dl, [si + 12]        ; the caller's EDX back whole
        ret

        place 236
