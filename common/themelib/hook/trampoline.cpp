#include "common/themelib/hook/trampoline.h"

#include <cstring>

#include "common/themelib/hook/instruction_length.h"

namespace hook {
namespace {

// FF 25 00 00 00 00, then the destination.
std::size_t AbsoluteJump(std::uint8_t* out, std::uintptr_t destination) {
    const std::uint8_t code[6] = {0xFF, 0x25, 0, 0, 0, 0};
    std::memcpy(out, code, 6);
    std::memcpy(out + 6, &destination, 8);
    return 14;
}

// FF 15 02 00 00 00 (call through the address below), EB 08 (over it).
std::size_t AbsoluteCall(std::uint8_t* out, std::uintptr_t destination) {
    const std::uint8_t code[8] = {0xFF, 0x15, 2, 0, 0, 0, 0xEB, 0x08};
    std::memcpy(out, code, 8);
    std::memcpy(out + 8, &destination, 8);
    return 16;
}

// A short jump with the inverted condition over an absolute jump.
std::size_t AbsoluteConditionalJump(std::uint8_t* out, std::uint8_t condition, std::uintptr_t destination) {
    out[0] = static_cast<std::uint8_t>(0x71 ^ condition);
    out[1] = 0x0E;
    return 2 + AbsoluteJump(out + 2, destination);
}

bool IsFiller(std::uint8_t b) { return b == 0x00 || b == 0x90 || b == 0xCC; }

// Whether [p, p + n) is one filler byte repeated.
bool AllFiller(const std::uint8_t* p, std::size_t n) {
    if (n == 0) return true;
    if (!IsFiller(p[0])) return false;
    for (std::size_t i = 1; i < n; ++i)
        if (p[i] != p[0]) return false;
    return true;
}

}  // namespace

bool BuildTrampoline(std::uint8_t* target, std::uint8_t* slot, void* detour, bool (*executable)(const void*),
                     Trampoline* out) {
    *out = Trampoline{};
    const auto start = reinterpret_cast<std::uintptr_t>(target);
    std::size_t oldPos = 0, newPos = 0;
    std::uintptr_t branchEnd = 0;
    bool finished = false;
    do {
        std::uint8_t* const oldAddr = target + oldPos;
        const auto oldInst = reinterpret_cast<std::uintptr_t>(oldAddr);
        InstructionRecord r;
        DecodeInstructionLength(oldAddr, &r);
        if (r.flags & F_ERROR) return false;

        std::uint8_t buf[16];
        const std::uint8_t* copy = oldAddr;
        std::size_t copySize = r.len;
        auto relDestination = [&]() -> std::uintptr_t {
            std::int64_t d = 0;
            if (r.flags & F_IMM8) d = static_cast<std::int8_t>(r.imm.imm8);
            else d = static_cast<std::int32_t>(r.imm.imm32);
            return oldInst + r.len + static_cast<std::uintptr_t>(d);
        };
        const bool jcc8 = (r.opcode & 0xF0) == 0x70;
        const bool jcc32 = r.opcode == 0x0F && (r.opcode2 & 0xF0) == 0x80;
        const bool loopLike = r.opcode >= 0xE0 && r.opcode <= 0xE3;

        if (oldPos >= kPatchSize) {
            // Long enough: jump back into the function.
            copySize = AbsoluteJump(buf, oldInst);
            copy = buf;
            finished = true;
        } else if ((r.flags & F_MODRM) && (r.modrm & 0xC7) == 0x05) {
            // RIP-relative: the same absolute address from the new place.
            std::memcpy(buf, oldAddr, r.len);
            copy = buf;
            std::uint8_t* dispAt = buf + r.len - ImmediateBytes(r) - 4;
            const std::int64_t absolute = static_cast<std::int64_t>(oldInst + r.len) + static_cast<std::int32_t>(r.disp.disp32);
            const std::int64_t fromNew = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(slot) + newPos + r.len);
            const std::int64_t disp = absolute - fromNew;
            if (disp < INT32_MIN || disp > INT32_MAX) return false;
            const std::int32_t d32 = static_cast<std::int32_t>(disp);
            std::memcpy(dispAt, &d32, 4);
            if (r.opcode == 0xFF && r.modrm_reg == 4) finished = true;  // an indirect jump
        } else if (r.opcode == 0xE8) {
            copySize = AbsoluteCall(buf, relDestination());
            copy = buf;
        } else if (r.opcode == 0xE9 || r.opcode == 0xEB) {
            const std::uintptr_t dest = relDestination();
            if (dest >= start && dest < start + kPatchSize) {
                if (dest > branchEnd) branchEnd = dest;
            } else {
                copySize = AbsoluteJump(buf, dest);
                copy = buf;
                finished = oldInst >= branchEnd;
            }
        } else if (jcc8 || jcc32 || loopLike) {
            const std::uintptr_t dest = relDestination();
            if (dest >= start && dest < start + kPatchSize) {
                if (dest > branchEnd) branchEnd = dest;
            } else if (loopLike) {
                return false;  // LOOP and JRCXZ have no long form
            } else {
                const std::uint8_t cond = static_cast<std::uint8_t>((jcc8 ? r.opcode : r.opcode2) & 0x0F);
                copySize = AbsoluteConditionalJump(buf, cond, dest);
                copy = buf;
            }
        } else if (r.opcode == 0xC2 || r.opcode == 0xC3) {
            finished = oldInst >= branchEnd;
        }

        // An instruction a branch jumps over must keep its length.
        if (oldInst < branchEnd && copySize != r.len) return false;
        if (newPos + copySize > kMaxRelocatedBytes) return false;
        if (out->count >= kMaxInstructions) return false;
        out->oldOffsets[out->count] = static_cast<std::uint8_t>(oldPos);
        out->newOffsets[out->count] = static_cast<std::uint8_t>(newPos);
        ++out->count;
        std::memcpy(slot + newPos, copy, copySize);
        newPos += copySize;
        oldPos += r.len;
    } while (!finished);

    if (oldPos < kPatchSize && !AllFiller(target + oldPos, kPatchSize - oldPos)) {
        // The function ends within its first five bytes and other code follows:
        // the jump goes into the filler before it, a short jump at it.
        if (oldPos < 2 && !AllFiller(target + oldPos, 2 - oldPos)) return false;
        if (!executable || !executable(target - kPatchSize) || !AllFiller(target - kPatchSize, kPatchSize)) return false;
        out->hotPatch = true;
    }
    out->relay = slot + newPos;
    AbsoluteJump(out->relay, reinterpret_cast<std::uintptr_t>(detour));
    return true;
}

}  // namespace hook
