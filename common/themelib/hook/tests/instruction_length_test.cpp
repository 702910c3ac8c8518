// The instruction-length decoder on a table of encodings: lengths, the parts
// it reports, and the errors of the opcode maps.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "common/themelib/hook/instruction_length.h"

namespace {

using namespace hook;

struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    unsigned len;
    std::uint32_t flags;  // every flag here must be set
    std::uint32_t absent = 0;  // and none of these
};

// Decodes the case's bytes followed by NOPs; checks the length and the flags.
InstructionRecord Decode(const Case& c) {
    std::uint8_t buf[32];
    std::memset(buf, 0x90, sizeof buf);
    std::memcpy(buf, c.bytes.data(), c.bytes.size());
    InstructionRecord r;
    EXPECT_EQ(DecodeInstructionLength(buf, &r), c.len) << c.what;
    EXPECT_EQ(r.flags & c.flags, c.flags) << c.what << std::hex << " flags " << r.flags;
    EXPECT_EQ(r.flags & c.absent, 0u) << c.what << std::hex << " flags " << r.flags;
    return r;
}

TEST(InstructionLength, OpcodeTable) {
    const Case cases[] = {
        // Plain forms.
        {"ret", {0xC3}, 1, 0, F_MODRM | F_ERROR},
        {"push rbp", {0x55}, 1, 0, F_ERROR},
        {"mov rbp, rsp", {0x48, 0x89, 0xE5}, 3, F_PREFIX_REX | F_MODRM},
        {"sub rsp, 0x28", {0x48, 0x83, 0xEC, 0x28}, 4, F_MODRM | F_IMM8},
        {"sub rsp, 0x1000", {0x48, 0x81, 0xEC, 0x00, 0x10, 0x00, 0x00}, 7, F_MODRM | F_IMM32},
        {"mov eax, imm32", {0xB8, 1, 2, 3, 4}, 5, F_IMM32},
        {"mov rax, imm64", {0x48, 0xB8, 1, 2, 3, 4, 5, 6, 7, 8}, 10, F_IMM64},
        {"mov ax, imm16", {0x66, 0xB8, 1, 2}, 4, F_IMM16 | F_PREFIX_66},
        {"66 REX.W: the immediate stays 32 bits", {0x66, 0x48, 0x05, 1, 2, 3, 4}, 7, F_IMM32},
        {"add ax, imm16", {0x66, 0x05, 1, 2}, 4, F_IMM16},
        {"push imm32", {0x68, 1, 2, 3, 4}, 5, F_IMM32},
        {"imul r, r/m, imm8", {0x6B, 0xC0, 0x05}, 3, F_MODRM | F_IMM8},
        {"enter 16, 0", {0xC8, 0x10, 0x00, 0x00}, 4, F_IMM16 | F_IMM8},
        {"ret 8", {0xC2, 0x08, 0x00}, 3, F_IMM16},
        {"int 3", {0xCC}, 1, 0},
        {"int 0x80", {0xCD, 0x80}, 2, F_IMM8},
        {"test byte [rax], imm8 (F6 /0)", {0xF6, 0x00, 0x01}, 3, F_MODRM | F_IMM8},
        {"not byte [rax] (F6 /2): no immediate", {0xF6, 0x10}, 2, F_MODRM, F_IMM8},
        {"test eax-form F7 /0 imm32", {0xF7, 0xC0, 1, 2, 3, 4}, 6, F_IMM32},
        {"neg eax (F7 /3)", {0xF7, 0xD8}, 2, F_MODRM, F_IMM32},
        {"mov eax, moffs64", {0xA1, 1, 2, 3, 4, 5, 6, 7, 8}, 9, F_IMM64},
        {"mov eax, moffs32 with 67", {0x67, 0xA1, 1, 2, 3, 4}, 6, F_IMM32 | F_PREFIX_67},
        // ModR/M, SIB and displacements.
        {"mov eax, [rip+disp32]", {0x8B, 0x05, 1, 2, 3, 4}, 6, F_MODRM | F_DISP32},
        {"mov eax, [rsp+8]", {0x8B, 0x44, 0x24, 0x08}, 4, F_MODRM | F_SIB | F_DISP8},
        {"mov eax, [rbx*4+disp32] (SIB base 5, mod 0)", {0x8B, 0x04, 0x9D, 1, 2, 3, 4}, 7, F_SIB | F_DISP32},
        {"mov eax, [rbp+disp32]", {0x8B, 0x85, 1, 2, 3, 4}, 6, F_DISP32},
        {"mov dword [rip+d], imm32", {0xC7, 0x05, 1, 2, 3, 4, 5, 6, 7, 8}, 10, F_DISP32 | F_IMM32},
        {"lea rax, [rip+d]", {0x48, 0x8D, 0x05, 1, 2, 3, 4}, 7, F_DISP32},
        // Relative branches.
        {"call rel32", {0xE8, 1, 2, 3, 4}, 5, F_IMM32 | F_RELATIVE},
        {"jmp rel32", {0xE9, 1, 2, 3, 4}, 5, F_IMM32 | F_RELATIVE},
        {"jmp rel8", {0xEB, 0xFE}, 2, F_IMM8 | F_RELATIVE},
        {"je rel8", {0x74, 0x10}, 2, F_IMM8 | F_RELATIVE},
        {"jrcxz rel8", {0xE3, 0x10}, 2, F_IMM8 | F_RELATIVE},
        {"jne rel32", {0x0F, 0x85, 1, 2, 3, 4}, 6, F_IMM32 | F_RELATIVE},
        {"xbegin rel32", {0xC7, 0xF8, 1, 2, 3, 4}, 6, F_IMM32 | F_RELATIVE},
        // Two- and three-byte maps, VEX.
        {"endbr64", {0xF3, 0x0F, 0x1E, 0xFA}, 4, F_PREFIX_REPX | F_MODRM},
        {"nop dword [rax+rax*1+0]", {0x0F, 0x1F, 0x44, 0x00, 0x00}, 5, F_SIB | F_DISP8},
        {"syscall", {0x0F, 0x05}, 2, 0, F_MODRM},
        {"cpuid", {0x0F, 0xA2}, 2, 0, F_MODRM},
        {"shld eax, ebx, 4", {0x0F, 0xA4, 0xD8, 0x04}, 4, F_MODRM | F_IMM8},
        {"pshufd xmm0, xmm1, 0", {0x66, 0x0F, 0x70, 0xC1, 0x00}, 5, F_MODRM | F_IMM8},
        {"pshufb xmm0, xmm1 (0F 38)", {0x66, 0x0F, 0x38, 0x00, 0xC1}, 5, F_MODRM, F_IMM8},
        {"palignr xmm0, xmm1, 4 (0F 3A)", {0x66, 0x0F, 0x3A, 0x0F, 0xC1, 0x04}, 6, F_MODRM | F_IMM8},
        {"vzeroupper", {0xC5, 0xF8, 0x77}, 3, 0, F_MODRM},
        {"vmovdqu ymm0, [rdi]", {0xC5, 0xFE, 0x6F, 0x07}, 4, F_MODRM},
        {"vpermq ymm0, ymm1, 0 (VEX map 3)", {0xC4, 0xE3, 0xFD, 0x00, 0xC1, 0x00}, 6, F_MODRM | F_IMM8},
        {"vmovaps xmm0, [rip+d]", {0xC5, 0xF8, 0x28, 0x05, 1, 2, 3, 4}, 8, F_DISP32},
        // Prefixes.
        {"lock add [rax], eax", {0xF0, 0x01, 0x00}, 3, F_PREFIX_LOCK, F_ERROR},
        {"lock cmpxchg [rdi], ecx", {0xF0, 0x0F, 0xB1, 0x0F}, 4, F_PREFIX_LOCK, F_ERROR},
        {"fs: mov rax, [0]", {0x64, 0x48, 0x8B, 0x04, 0x25, 0, 0, 0, 0}, 9, F_PREFIX_SEG | F_SIB | F_DISP32},
        {"rep movsb", {0xF3, 0xA4}, 2, F_PREFIX_REPX},
        {"F2 then F3: the last counts", {0xF2, 0xF3, 0x90}, 3, F_PREFIX_REPX, F_PREFIX_REPNZ},
        // x87.
        {"fld st(1)", {0xD9, 0xC1}, 2, F_MODRM, F_ERROR},
        {"fnop", {0xD9, 0xD0}, 2, 0, F_ERROR},
        {"fld dword [rax]", {0xD9, 0x00}, 2, 0, F_ERROR},
        {"fucompp", {0xDA, 0xE9}, 2, 0, F_ERROR},
        {"fnstsw ax", {0xDF, 0xE0}, 2, 0, F_ERROR},
    };
    for (const Case& c : cases) {
        const InstructionRecord r = Decode(c);
        EXPECT_EQ(r.len, c.len) << c.what;
        EXPECT_EQ(ImmediateBytes(r) + ((r.flags & F_DISP32) ? 4 : 0) + ((r.flags & F_DISP8) ? 1 : 0) <= r.len, true)
            << c.what;
    }
}

TEST(InstructionLength, ErrorsOfTheOpcodeMaps) {
    const Case cases[] = {
        {"push es is invalid in 64-bit mode", {0x06}, 1, F_ERROR | F_ERROR_OPCODE},
        {"aaa", {0x37}, 1, F_ERROR | F_ERROR_OPCODE},
        {"bound (62 without EVEX)", {0x62, 0x00}, 1, F_ERROR | F_ERROR_OPCODE},
        {"call far ptr16:32", {0x9A}, 1, F_ERROR | F_ERROR_OPCODE},
        {"jmp far", {0xEA}, 1, F_ERROR | F_ERROR_OPCODE},
        {"a second REX", {0x48, 0x48, 0x90}, 2, F_ERROR | F_ERROR_OPCODE},
        {"0F 04 is unassigned", {0x0F, 0x04}, 2, F_ERROR | F_ERROR_OPCODE},
        {"pop r/m with reg 1 (8F /1)", {0x8F, 0xC8}, 2, F_ERROR | F_ERROR_OPCODE},
        {"FF /7", {0xFF, 0xF8}, 2, F_ERROR | F_ERROR_OPCODE},
        {"FE /2", {0xFE, 0xD0}, 2, F_ERROR | F_ERROR_OPCODE},
        {"lea with a register operand", {0x8D, 0xC0}, 2, F_ERROR | F_ERROR_OPERAND},
        {"far jmp through a register (FF /5 mod 3)", {0xFF, 0xE8}, 2, F_ERROR | F_ERROR_OPERAND},
        {"cmpxchg8b with a register", {0x0F, 0xC7, 0xC8}, 3, F_ERROR | F_ERROR_OPERAND},
        {"lock on a register destination", {0xF0, 0x01, 0xC0}, 3, F_ERROR | F_ERROR_LOCK},
        {"lock mov", {0xF0, 0x89, 0x00}, 3, F_ERROR | F_ERROR_LOCK},
        {"lock cmp", {0xF0, 0x39, 0x00}, 3, F_ERROR | F_ERROR_LOCK},
        {"x87 D9 D1 is undefined", {0xD9, 0xD1}, 2, F_ERROR | F_ERROR_OPCODE},
        {"x87 DD /1 register form", {0xDD, 0xC8}, 2, F_ERROR | F_ERROR_OPCODE},
        {"x87 D9 /1 memory form", {0xD9, 0x08}, 2, F_ERROR | F_ERROR_OPCODE},
        {"VEX after a 66 prefix", {0x66, 0xC5, 0xF8, 0x77}, 4, F_ERROR | F_ERROR_OPCODE},
        {"VEX map 0", {0xC4, 0xE0, 0x7D, 0x00, 0xC0}, 5, F_ERROR | F_ERROR_OPCODE},
    };
    for (const Case& c : cases) Decode(c);
}

TEST(InstructionLength, FieldsAndLength) {
    // 48 8B 84 8B disp32: mov rax, [rbx + rcx*4 + disp32]
    const std::uint8_t code[] = {0x48, 0x8B, 0x84, 0x8B, 0x78, 0x56, 0x34, 0x12};
    InstructionRecord r;
    ASSERT_EQ(DecodeInstructionLength(code, &r), 8u);
    EXPECT_EQ(r.rex, 0x48);
    EXPECT_EQ(r.rex_w, 1);
    EXPECT_EQ(r.opcode, 0x8B);
    EXPECT_EQ(r.modrm_mod, 2);
    EXPECT_EQ(r.modrm_reg, 0);
    EXPECT_EQ(r.modrm_rm, 4);
    EXPECT_EQ(r.sib_scale, 2);
    EXPECT_EQ(r.sib_index, 1);
    EXPECT_EQ(r.sib_base, 3);
    EXPECT_EQ(r.disp.disp32, 0x12345678u);
    // 15 prefixes and an opcode: too long, reported as 15; no byte past 16 is read.
    std::uint8_t longOne[16];
    std::memset(longOne, 0x66, sizeof longOne);
    EXPECT_EQ(DecodeInstructionLength(longOne, &r), 15u);
    EXPECT_TRUE(r.flags & F_ERROR_LENGTH);
    EXPECT_TRUE(r.flags & F_ERROR);
    std::uint8_t fifteen[15];
    std::memset(fifteen, 0x66, 14);
    fifteen[14] = 0x90;
    EXPECT_EQ(DecodeInstructionLength(fifteen, &r), 15u);
    EXPECT_FALSE(r.flags & F_ERROR);
}

}  // namespace
