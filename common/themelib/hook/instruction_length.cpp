#include "common/themelib/hook/instruction_length.h"

#include <cstring>

namespace hook {
namespace {

// What an opcode takes after itself. The low bit is a ModR/M byte; bits 1-3
// the operand that follows (none, imm8, imm16, imm16/32 by operand size,
// imm16/32/64 (B8-BF), rel8, rel32, ENTER's imm16 + imm8); bit 4 a memory
// offset (A0-A3); bit 5 an opcode invalid in 64-bit mode; bit 6 an immediate
// only for reg fields 0 and 1 (F6, F7); bit 7 a VEX prefix (C4, C5).
enum : std::uint8_t {
    N = 0,
    M = 1,
    I8 = 1 << 1,
    I16 = 2 << 1,
    IZ = 3 << 1,
    IV = 4 << 1,
    J8 = 5 << 1,
    JZ = 6 << 1,
    EN = 7 << 1,
    MO = 16,
    X = 32,
    G = 64,
    V = 128,
};
constexpr std::uint8_t kOperandMask = 7 << 1;

// The one-byte map (prefixes and 0F are handled before it is looked at).
constexpr std::uint8_t kOneByte[256] = {
    /* 0 */ M, M, M, M, I8, IZ, X, X, M, M, M, M, I8, IZ, X, N,
    /* 1 */ M, M, M, M, I8, IZ, X, X, M, M, M, M, I8, IZ, X, X,
    /* 2 */ M, M, M, M, I8, IZ, N, X, M, M, M, M, I8, IZ, N, X,
    /* 3 */ M, M, M, M, I8, IZ, N, X, M, M, M, M, I8, IZ, N, X,
    /* 4 */ N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    /* 5 */ N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    /* 6 */ X, X, X, M, N, N, N, N, IZ, M | IZ, I8, M | I8, N, N, N, N,
    /* 7 */ J8, J8, J8, J8, J8, J8, J8, J8, J8, J8, J8, J8, J8, J8, J8, J8,
    /* 8 */ M | I8, M | IZ, X, M | I8, M, M, M, M, M, M, M, M, M, M, M, M,
    /* 9 */ N, N, N, N, N, N, N, N, N, N, X, N, N, N, N, N,
    /* A */ MO, MO, MO, MO, N, N, N, N, I8, IZ, N, N, N, N, N, N,
    /* B */ I8, I8, I8, I8, I8, I8, I8, I8, IV, IV, IV, IV, IV, IV, IV, IV,
    /* C */ M | I8, M | I8, I16, N, V, V, M | I8, M | IZ, EN, N, I16, N, N, I8, X, N,
    /* D */ M, M, M, M, X, X, X, N, M, M, M, M, M, M, M, M,
    /* E */ J8, J8, J8, J8, I8, I8, I8, I8, JZ, JZ, X, J8, N, N, N, N,
    /* F */ N, N, N, N, N, N, M | G, M | G, N, N, N, N, N, N, M, M,
};

// The 0F map (38 and 3A lead to the three-byte maps).
constexpr std::uint8_t kTwoByte[256] = {
    /* 0 */ M, M, M, M, X, N, N, N, N, N, X, N, X, M, N, X,
    /* 1 */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
    /* 2 */ M, M, M, M, X, X, X, X, M, M, M, M, M, M, M, M,
    /* 3 */ N, N, N, N, N, N, X, N, N, X, N, X, X, X, X, X,
    /* 4 */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
    /* 5 */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
    /* 6 */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
    /* 7 */ M | I8, M | I8, M | I8, M | I8, M, M, M, N, M, M, X, X, M, M, M, M,
    /* 8 */ JZ, JZ, JZ, JZ, JZ, JZ, JZ, JZ, JZ, JZ, JZ, JZ, JZ, JZ, JZ, JZ,
    /* 9 */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
    /* A */ N, N, N, M, M | I8, M, X, X, N, N, N, M, M | I8, M, M, M,
    /* B */ M, M, M, M, M, M, M, M, M, M, M | I8, M, M, M, M, M,
    /* C */ M, M, M | I8, M, M | I8, M | I8, M | I8, M, N, N, N, N, N, N, N, N,
    /* D */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
    /* E */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
    /* F */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
};

bool IsLegacyPrefix(std::uint8_t b) {
    switch (b) {
        case 0xF0: case 0xF2: case 0xF3: case 0x2E: case 0x36: case 0x3E: case 0x26: case 0x64: case 0x65:
        case 0x66: case 0x67:
            return true;
        default:
            return false;
    }
}

// Register forms (mod 3) of the x87 escapes that the opcode maps leave
// undefined: true when (escape, ModR/M) names one.
bool InvalidX87Register(std::uint8_t op, std::uint8_t modrm) {
    const std::uint8_t reg = (modrm >> 3) & 7;
    switch (op) {
        case 0xD9:
            if (reg == 2) return modrm != 0xD0;
            if (reg == 3) return true;
            if (reg == 4) return modrm == 0xE2 || modrm == 0xE3 || modrm == 0xE6 || modrm == 0xE7;
            if (reg == 5) return modrm == 0xEF;
            return false;
        case 0xDA:
            if (reg == 5) return modrm != 0xE9;
            return reg >= 4;
        case 0xDB:
            if (reg == 4) return modrm != 0xE2 && modrm != 0xE3;
            return reg == 7;
        case 0xDC: return reg == 2 || reg == 3;
        case 0xDD: return reg == 1 || reg >= 6;
        case 0xDE:
            if (reg == 3) return modrm != 0xD9;
            return reg == 2;
        case 0xDF:
            if (reg == 4) return modrm != 0xE0;
            return reg <= 3 || reg == 7;
        default: return false;
    }
}

// Memory forms of the x87 escapes that are reserved.
bool InvalidX87Memory(std::uint8_t op, std::uint8_t reg) {
    return (op == 0xD9 && reg == 1) || (op == 0xDB && (reg == 4 || reg == 6)) || (op == 0xDD && reg == 5);
}

// Whether a LOCK prefix is allowed on the instruction (with a memory operand).
bool LockAllowed(const InstructionRecord& r) {
    if (r.vex || !(r.flags & F_MODRM) || r.modrm_mod == 3) return false;
    if (r.opcode == 0x0F) {
        switch (r.opcode2) {
            case 0xAB: case 0xB3: case 0xBB: case 0xB0: case 0xB1: case 0xC0: case 0xC1: return true;
            case 0xBA: return r.modrm_reg >= 5;
            case 0xC7: return r.modrm_reg == 1;
            default: return false;
        }
    }
    const std::uint8_t op = r.opcode;
    if (op < 0x40 && (op & 7) <= 1 && (op & 0xF8) != 0x38) return true;  // ADD OR ADC SBB AND SUB XOR r/m, r
    switch (op) {
        case 0x80: case 0x81: case 0x83: return r.modrm_reg != 7;  // not CMP
        case 0x86: case 0x87: return true;
        case 0xF6: case 0xF7: return r.modrm_reg == 2 || r.modrm_reg == 3;
        case 0xFE: case 0xFF: return r.modrm_reg <= 1;
        default: return false;
    }
}

class Reader {
public:
    explicit Reader(const std::uint8_t* p) : m_p(p) {}
    std::uint8_t Next() {
        if (m_pos >= 16) {
            m_overrun = true;
            return 0;
        }
        return m_p[m_pos++];
    }
    std::uint64_t Little(unsigned bytes) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(Next()) << (8 * i);
        return v;
    }
    unsigned Pos() const { return m_pos; }
    bool Overrun() const { return m_overrun; }

private:
    const std::uint8_t* m_p;
    unsigned m_pos = 0;
    bool m_overrun = false;
};

void SetImmediate(InstructionRecord* r, Reader& in, unsigned bytes, std::uint32_t flag) {
    r->flags |= flag;
    const std::uint64_t v = in.Little(bytes);
    switch (bytes) {
        case 1: r->imm.imm8 = static_cast<std::uint8_t>(v); break;
        case 2: r->imm.imm16 = static_cast<std::uint16_t>(v); break;
        case 3: case 4: r->imm.imm32 = static_cast<std::uint32_t>(v); break;
        default: r->imm.imm64 = v; break;
    }
}

void Invalid(InstructionRecord* r, std::uint32_t kind) { r->flags |= F_ERROR | kind; }

}  // namespace

unsigned DecodeInstructionLength(const void* code, InstructionRecord* r) {
    std::memset(r, 0, sizeof *r);
    Reader in(static_cast<const std::uint8_t*>(code));

    // Legacy prefixes: the last of each group counts.
    std::uint8_t b = in.Next();
    for (int n = 0; n < 16 && IsLegacyPrefix(b) && !in.Overrun(); ++n, b = in.Next()) {
        switch (b) {
            case 0xF2: case 0xF3:
                r->p_rep = b;
                r->flags = (r->flags & ~(F_PREFIX_REPNZ | F_PREFIX_REPX)) | (b == 0xF2 ? F_PREFIX_REPNZ : F_PREFIX_REPX);
                break;
            case 0xF0: r->p_lock = b; r->flags |= F_PREFIX_LOCK; break;
            case 0x66: r->p_66 = b; r->flags |= F_PREFIX_66; break;
            case 0x67: r->p_67 = b; r->flags |= F_PREFIX_67; break;
            default: r->p_seg = b; r->flags |= F_PREFIX_SEG; break;
        }
    }
    if ((b & 0xF0) == 0x40) {
        r->rex = b;
        r->flags |= F_PREFIX_REX;
        r->rex_w = (b >> 3) & 1;
        r->rex_r = (b >> 2) & 1;
        r->rex_x = (b >> 1) & 1;
        r->rex_b = b & 1;
        b = in.Next();
        if ((b & 0xF0) == 0x40) Invalid(r, F_ERROR_OPCODE);  // a second REX
    }
    r->opcode = b;

    std::uint8_t info;
    int vexMap = 0;
    if (b == 0xC4 || b == 0xC5) {
        // VEX: no legacy 66/F2/F3/LOCK or REX may stand before it.
        r->vex = b;
        if (r->p_66 || r->p_rep || r->p_lock || r->rex) Invalid(r, F_ERROR_OPCODE);
        if (b == 0xC5) {
            in.Next();
            vexMap = 1;
        } else {
            vexMap = in.Next() & 0x1F;
            in.Next();
            if (vexMap < 1 || vexMap > 3) Invalid(r, F_ERROR_OPCODE);
        }
        r->opcode2 = in.Next();
        const std::uint8_t op = r->opcode2;
        info = (vexMap == 1 && op == 0x77) ? N : M;
        if (vexMap == 3 || (vexMap == 1 && ((op >= 0x70 && op <= 0x73) || op == 0xC2 || op == 0xC4 || op == 0xC5 ||
                                            op == 0xC6)))
            info |= I8;
    } else if (b == 0x0F) {
        r->opcode2 = in.Next();
        if (r->opcode2 == 0x38 || r->opcode2 == 0x3A) {
            r->opcode3 = in.Next();
            info = r->opcode2 == 0x38 ? M : M | I8;
        } else {
            info = kTwoByte[r->opcode2];
        }
    } else {
        info = kOneByte[b];
    }
    if (info & X) Invalid(r, F_ERROR_OPCODE);

    if (info & M) {
        const std::uint8_t m = in.Next();
        r->modrm = m;
        r->modrm_mod = m >> 6;
        r->modrm_reg = (m >> 3) & 7;
        r->modrm_rm = m & 7;
        r->flags |= F_MODRM;
        unsigned dispBytes = 0;
        if (r->modrm_mod != 3) {
            if (r->modrm_rm == 4) {
                const std::uint8_t s = in.Next();
                r->sib = s;
                r->sib_scale = s >> 6;
                r->sib_index = (s >> 3) & 7;
                r->sib_base = s & 7;
                r->flags |= F_SIB;
                if (r->modrm_mod == 0 && r->sib_base == 5) dispBytes = 4;
            }
            if (r->modrm_mod == 1) dispBytes = 1;
            else if (r->modrm_mod == 2) dispBytes = 4;
            else if (r->modrm_rm == 5) dispBytes = 4;  // RIP-relative
        }
        if (dispBytes == 1) {
            r->flags |= F_DISP8;
            r->disp.disp8 = static_cast<std::uint8_t>(in.Little(1));
        } else if (dispBytes == 4) {
            r->flags |= F_DISP32;
            r->disp.disp32 = static_cast<std::uint32_t>(in.Little(4));
        }
    }

    // Operand forms the maps leave undefined.
    const std::uint8_t op = r->opcode, reg = r->modrm_reg;
    const bool reg3 = r->modrm_mod == 3;
    if (!r->vex && op != 0x0F && (info & M)) {
        if ((op == 0x8F && reg != 0) || ((op == 0xC6 || op == 0xC7) && reg >= 1 && reg <= 6) ||
            (op == 0xFE && reg >= 2) || (op == 0xFF && reg == 7))
            Invalid(r, F_ERROR_OPCODE);
        if ((op == 0x8D && reg3) || (op == 0xFF && (reg == 3 || reg == 5) && reg3)) Invalid(r, F_ERROR_OPERAND);
        if (op >= 0xD8 && op <= 0xDF && (reg3 ? InvalidX87Register(op, r->modrm) : InvalidX87Memory(op, reg)))
            Invalid(r, F_ERROR_OPCODE);
    } else if (!r->vex && op == 0x0F && (info & M)) {
        const std::uint8_t op2 = r->opcode2;
        if ((op2 == 0x00 && reg >= 6) || (op2 == 0xBA && reg <= 3) || (op2 == 0xC7 && (reg == 0 || reg == 2)))
            Invalid(r, F_ERROR_OPCODE);
        if (((op2 == 0xB2 || op2 == 0xB4 || op2 == 0xB5) && reg3) || (op2 == 0xC7 && reg == 1 && reg3))
            Invalid(r, F_ERROR_OPERAND);
    }

    // The immediate or relative operand.
    const bool op16 = r->p_66 && !r->rex_w;
    switch (info & kOperandMask) {
        case I8: SetImmediate(r, in, 1, F_IMM8); break;
        case I16: SetImmediate(r, in, 2, F_IMM16); break;
        case IZ:
            if (!r->vex && op == 0xC7 && reg == 7) SetImmediate(r, in, 4, F_IMM32 | F_RELATIVE);  // XBEGIN
            else if (op16) SetImmediate(r, in, 2, F_IMM16);
            else SetImmediate(r, in, 4, F_IMM32);
            break;
        case IV:
            if (r->rex_w) SetImmediate(r, in, 8, F_IMM64);
            else if (op16) SetImmediate(r, in, 2, F_IMM16);
            else SetImmediate(r, in, 4, F_IMM32);
            break;
        case J8: SetImmediate(r, in, 1, F_IMM8 | F_RELATIVE); break;
        case JZ: SetImmediate(r, in, 4, F_IMM32 | F_RELATIVE); break;
        case EN: SetImmediate(r, in, 3, F_IMM16 | F_IMM8); break;
        default: break;
    }
    if (info & G) {
        if (reg <= 1) {
            if (op == 0xF6) SetImmediate(r, in, 1, F_IMM8);
            else if (op16) SetImmediate(r, in, 2, F_IMM16);
            else SetImmediate(r, in, 4, F_IMM32);
        }
    }
    if (info & MO) {
        if (r->p_67) SetImmediate(r, in, 4, F_IMM32);
        else SetImmediate(r, in, 8, F_IMM64);
    }

    if (r->p_lock && !LockAllowed(*r)) Invalid(r, F_ERROR_LOCK);

    unsigned len = in.Pos();
    if (in.Overrun() || len >= 16) {
        Invalid(r, F_ERROR_LENGTH);
        len = 15;
    }
    r->len = static_cast<std::uint8_t>(len);
    return len;
}

}  // namespace hook
