/*
 * Turns one 8x8 block of quantized DCT coefficients into 64 pixel bytes. InverseDct runs Transform
 * down the eight columns into a work array, then along the eight rows of that array. Both passes
 * add and subtract the even and odd halves held in a Butterfly to get outputs mirrored about the
 * middle. Column results keep extra fraction bits, which the row pass removes at the end. Nothing
 * is kept between calls.
 */
#include "InverseDct.h"

namespace ebook {
namespace {

// 13-bit fixed-point constants; the column pass keeps 2 extra bits.
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
// Each constant is the number in its name times 8192, rounded: 0.298631336 gives 2446.
constexpr std::int64_t k0_298631336 = 2446;
constexpr std::int64_t k0_390180644 = 3196;
constexpr std::int64_t k0_541196100 = 4433;
constexpr std::int64_t k0_765366865 = 6270;
constexpr std::int64_t k0_899976223 = 7373;
constexpr std::int64_t k1_175875602 = 9633;
constexpr std::int64_t k1_501321110 = 12299;
constexpr std::int64_t k1_847759065 = 15137;
constexpr std::int64_t k1_961570560 = 16069;
constexpr std::int64_t k2_053119869 = 16819;
constexpr std::int64_t k2_562915447 = 20995;
constexpr std::int64_t k3_072711026 = 25172;

// Arithmetic shift right with rounding; values from a damaged file may be
// far outside the usual range, so everything runs in 64 bits.
inline std::int64_t Descale(std::int64_t x, int n) { return (x + (std::int64_t{1} << (n - 1))) >> n; }
// Multiplies because a left shift of a negative value is not defined in older C++.
inline std::int64_t Scale(std::int64_t x, int n) { return x * (std::int64_t{1} << n); }

// Moves the signed sample to the byte range before limiting it: -200 gives 0, 0 gives 128 and 300
// gives 255.
std::uint8_t Clamp(std::int64_t value) {
    value += 128;
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// One 8-point pass over in[0], in[step], ...; results before descaling.
struct Butterfly {
    // Each even part serves two outputs, as sum and difference: even10 with odd3 makes 0 and 7,
    // even11 with odd2 1 and 6, even12 with odd1 2 and 5, even13 with odd0 3 and 4.
    std::int64_t even10, even11, even12, even13, odd0, odd1, odd2, odd3;
};

// Results carry 13 more fraction bits than the inputs. With d0 = 8 and the rest zero, all four
// even parts are 65536 and the odd ones zero.
inline Butterfly Transform(std::int64_t d0, std::int64_t d1, std::int64_t d2, std::int64_t d3, std::int64_t d4,
                           std::int64_t d5, std::int64_t d6, std::int64_t d7) {
    std::int64_t z1 = (d2 + d6) * k0_541196100;
    const std::int64_t tmp2 = z1 + d6 * -k1_847759065;
    const std::int64_t tmp3 = z1 + d2 * k0_765366865;
    const std::int64_t tmp0 = Scale(d0 + d4, kConstBits);
    const std::int64_t tmp1 = Scale(d0 - d4, kConstBits);
    Butterfly b;
    b.even10 = tmp0 + tmp3;
    b.even13 = tmp0 - tmp3;
    b.even11 = tmp1 + tmp2;
    b.even12 = tmp1 - tmp2;

    std::int64_t o0 = d7, o1 = d5, o2 = d3, o3 = d1;
    // These sums need the unscaled inputs, so they must precede the multiplications of o0 to o3
    // below.
    z1 = o0 + o3;
    std::int64_t z2 = o1 + o2;
    std::int64_t z3 = o0 + o2;
    std::int64_t z4 = o1 + o3;
    const std::int64_t z5 = (z3 + z4) * k1_175875602;
    o0 *= k0_298631336;
    o1 *= k2_053119869;
    o2 *= k3_072711026;
    o3 *= k1_501321110;
    z1 *= -k0_899976223;
    z2 *= -k2_562915447;
    z3 *= -k1_961570560;
    z4 *= -k0_390180644;
    z3 += z5;
    z4 += z5;
    b.odd0 = o0 + z1 + z3;
    b.odd1 = o1 + z2 + z4;
    b.odd2 = o2 + z2 + z3;
    b.odd3 = o3 + z1 + z4;
    return b;
}

}  // namespace

// Both tables hold 64 values in the same row-by-row order. Eight bytes are written at each of
// eight rows, rowStride apart.
void InverseDct(const std::int16_t* coefficients, const std::uint16_t* quantization, std::uint8_t* out,
                std::uint32_t rowStride) {
    std::int64_t work[64];
    for (int column = 0; column < 8; ++column) {
        const std::int16_t* in = coefficients + column;
        const std::uint16_t* q = quantization + column;
        auto d = [&](int row) { return static_cast<std::int64_t>(in[8 * row]) * q[8 * row]; };
        std::int64_t* w = work + column;
        // With only the first coefficient set, the full pass would give the same value in every
        // row: 80 becomes 320, the two extra bits included.
        if (in[8] == 0 && in[16] == 0 && in[24] == 0 && in[32] == 0 && in[40] == 0 && in[48] == 0 && in[56] == 0) {
            const std::int64_t dc = Scale(d(0), kPass1Bits);
            for (int row = 0; row < 8; ++row) w[8 * row] = dc;
            continue;
        }
        const Butterfly b = Transform(d(0), d(1), d(2), d(3), d(4), d(5), d(6), d(7));
        // Removes 11 of the constants' 13 bits, leaving two for the row pass.
        constexpr int shift = kConstBits - kPass1Bits;
        w[0] = Descale(b.even10 + b.odd3, shift);
        w[56] = Descale(b.even10 - b.odd3, shift);
        w[8] = Descale(b.even11 + b.odd2, shift);
        w[48] = Descale(b.even11 - b.odd2, shift);
        w[16] = Descale(b.even12 + b.odd1, shift);
        w[40] = Descale(b.even12 - b.odd1, shift);
        w[24] = Descale(b.even13 + b.odd0, shift);
        w[32] = Descale(b.even13 - b.odd0, shift);
    }
    for (int row = 0; row < 8; ++row) {
        const std::int64_t* w = work + 8 * row;
        std::uint8_t* o = out + row * rowStride;
        // A flat row needs no transform: 320 descaled by 5 bits is 10, stored as 138.
        if (w[1] == 0 && w[2] == 0 && w[3] == 0 && w[4] == 0 && w[5] == 0 && w[6] == 0 && w[7] == 0) {
            const std::uint8_t value = Clamp(Descale(w[0], kPass1Bits + 3));
            for (int i = 0; i < 8; ++i) o[i] = value;
            continue;
        }
        const Butterfly b = Transform(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        // 18 bits in all: 13 from the constants, 2 kept by the column pass, and 3 for the division
        // by 8 that the two-dimensional transform requires.
        constexpr int shift = kConstBits + kPass1Bits + 3;
        o[0] = Clamp(Descale(b.even10 + b.odd3, shift));
        o[7] = Clamp(Descale(b.even10 - b.odd3, shift));
        o[1] = Clamp(Descale(b.even11 + b.odd2, shift));
        o[6] = Clamp(Descale(b.even11 - b.odd2, shift));
        o[2] = Clamp(Descale(b.even12 + b.odd1, shift));
        o[5] = Clamp(Descale(b.even12 - b.odd1, shift));
        o[3] = Clamp(Descale(b.even13 + b.odd0, shift));
        o[4] = Clamp(Descale(b.even13 - b.odd0, shift));
    }
}

}  // namespace ebook
