# Test functions whose first bytes exercise the trampoline builder. Each
# comment gives the bytes the assembler makes.
    .text

    .p2align 4
    .globl hk_helper
hk_helper:                       # returns 7
    movl $7, %eax
    ret

    .p2align 4
    .globl hk_call
hk_call:                         # E8 rel32: a call in the first five bytes
    call hk_helper
    addl %edi, %eax
    ret
    .fill 8, 1, 0xCC

    .p2align 4
    .globl hk_short_jump
hk_short_jump:                   # EB 01 90 8D 47 01 C3: a jump to within the first five bytes
    jmp 1f
    nop
1:  leal 1(%rdi), %eax
    ret
    .fill 8, 1, 0xCC

    .p2align 4
    .globl hk_rip
hk_rip:                          # 8B 05 disp32 C3: a RIP-relative load
    movl hk_value(%rip), %eax
    ret
    .fill 8, 1, 0xCC

    .p2align 4
    .globl hk_jcc
hk_jcc:                          # 85 FF 74 xx: a conditional jump out of the first five bytes
    testl %edi, %edi
    je 2f
    movl $1, %eax
    ret
2:  movl $2, %eax
    ret
    .fill 8, 1, 0xCC

    .p2align 4
    .globl hk_jrcxz
hk_jrcxz:                        # E3 xx: JRCXZ out of the first five bytes has no long form
    jrcxz 3f
    movl $1, %eax
    ret
3:  movl $2, %eax
    ret
    .fill 8, 1, 0xCC

    .p2align 4
    .globl hk_long
hk_long:                         # three short conditional jumps out: 3 x 16 + 14 bytes is too long
    je 4f
    jne 4f
    jb 4f
    ret
4:  movl $3, %eax
    ret
    .fill 8, 1, 0xCC

    .p2align 4
    .globl hk_short3
hk_short3:                       # 31 C0 C3, then filler: patched normally
    xorl %eax, %eax
    ret
    .fill 13, 1, 0xCC

    .p2align 4
    .fill 11, 1, 0xCC
    .fill 5, 1, 0x90
    .globl hk_hot3
hk_hot3:                         # 31 C0 C3 followed by other code, five NOPs before: hot-patched
    xorl %eax, %eax
    ret
    .globl hk_after_hot3
hk_after_hot3:                   # B8 05 00 00 00 C3
    movl $5, %eax
    ret
    .fill 10, 1, 0xCC

    .p2align 4
    .fill 11, 1, 0xCC
    movl $6, %eax                # code right before the function
    .globl hk_cold3
hk_cold3:                        # 31 C0 C3 followed by other code, no filler before: not hookable
    xorl %eax, %eax
    ret
    movl $5, %eax
    ret
    .fill 10, 1, 0xCC

    .p2align 4
    .globl hk_spin
hk_spin:                         # 80 3F 00 74 FB C3: waits in its first five bytes until *flag != 0
1:  cmpb $0, (%rdi)
    je 1b
    ret
    .fill 10, 1, 0xCC

    .data
    .p2align 2
    .globl hk_value
hk_value:
    .long 0x1234

    .section .note.GNU-stack,"",@progbits
