// The length of one x86-64 instruction and its parts: prefixes, REX, opcode
// (one byte, 0F xx, 0F 38 xx, 0F 3A xx, or VEX-encoded), ModR/M, SIB,
// displacement and immediate, with the errors the opcode maps define
// (invalid opcodes and operand forms, LOCK where it is not allowed, more
// than 15 bytes). The hook engine relocates the first instructions of a
// function with it.
#pragma once

#include <cstdint>

namespace hook {

// Flags of a decoded instruction.
inline constexpr std::uint32_t F_MODRM = 0x1;
inline constexpr std::uint32_t F_SIB = 0x2;
inline constexpr std::uint32_t F_IMM8 = 0x4;
inline constexpr std::uint32_t F_IMM16 = 0x8;
inline constexpr std::uint32_t F_IMM32 = 0x10;
inline constexpr std::uint32_t F_IMM64 = 0x20;
inline constexpr std::uint32_t F_DISP8 = 0x40;
inline constexpr std::uint32_t F_DISP16 = 0x80;
inline constexpr std::uint32_t F_DISP32 = 0x100;
inline constexpr std::uint32_t F_RELATIVE = 0x200;
inline constexpr std::uint32_t F_ERROR = 0x1000;
inline constexpr std::uint32_t F_ERROR_OPCODE = 0x2000;
inline constexpr std::uint32_t F_ERROR_LENGTH = 0x4000;
inline constexpr std::uint32_t F_ERROR_LOCK = 0x8000;
inline constexpr std::uint32_t F_ERROR_OPERAND = 0x10000;
inline constexpr std::uint32_t F_PREFIX_REPNZ = 0x1000000;
inline constexpr std::uint32_t F_PREFIX_REPX = 0x2000000;
inline constexpr std::uint32_t F_PREFIX_66 = 0x4000000;
inline constexpr std::uint32_t F_PREFIX_67 = 0x8000000;
inline constexpr std::uint32_t F_PREFIX_LOCK = 0x10000000;
inline constexpr std::uint32_t F_PREFIX_SEG = 0x20000000;
inline constexpr std::uint32_t F_PREFIX_REX = 0x40000000;

struct InstructionRecord {
    std::uint8_t len;
    std::uint8_t p_rep;   // F2 or F3
    std::uint8_t p_lock;  // F0
    std::uint8_t p_seg;
    std::uint8_t p_66;
    std::uint8_t p_67;
    std::uint8_t rex;
    std::uint8_t rex_w, rex_r, rex_x, rex_b;
    std::uint8_t opcode;
    std::uint8_t opcode2;  // after 0F (0x38 / 0x3A for the three-byte maps)
    std::uint8_t opcode3;  // after 0F 38 / 0F 3A
    std::uint8_t vex;      // C4 or C5 for a VEX-encoded instruction, else 0
    std::uint8_t modrm, modrm_mod, modrm_reg, modrm_rm;
    std::uint8_t sib, sib_scale, sib_index, sib_base;
    union {
        std::uint8_t imm8;
        std::uint16_t imm16;
        std::uint32_t imm32;
        std::uint64_t imm64;
    } imm;
    union {
        std::uint8_t disp8;
        std::uint16_t disp16;
        std::uint32_t disp32;
    } disp;
    std::uint32_t flags;
};

// Decodes the instruction at `code` into *rec and answers its length (15
// with F_ERROR_LENGTH for one of 16 bytes or more). Reads no byte past the
// instruction (and at most 16).
unsigned DecodeInstructionLength(const void* code, InstructionRecord* rec);

// The immediate's size in bytes: (flags >> 2) & 0xF.
inline unsigned ImmediateBytes(const InstructionRecord& r) { return (r.flags >> 2) & 0xF; }

}  // namespace hook
