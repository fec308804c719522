#include "InverseDct.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ebook {
namespace {

// 13-bit fixed-point constants; the column pass keeps 2 extra bits.
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr std::int32_t k0_298631336 = 2446;
constexpr std::int32_t k0_390180644 = 3196;
constexpr std::int32_t k0_541196100 = 4433;
constexpr std::int32_t k0_765366865 = 6270;
constexpr std::int32_t k0_899976223 = 7373;
constexpr std::int32_t k1_175875602 = 9633;
constexpr std::int32_t k1_501321110 = 12299;
constexpr std::int32_t k1_847759065 = 15137;
constexpr std::int32_t k1_961570560 = 16069;
constexpr std::int32_t k2_053119869 = 16819;
constexpr std::int32_t k2_562915447 = 20995;
constexpr std::int32_t k3_072711026 = 25172;

// Arithmetic shift right with rounding.
template <typename T>
inline T Descale(T x, int n) { return (x + (T{1} << (n - 1))) >> n; }
template <typename T>
inline T Scale(T x, int n) { return x * (T{1} << n); }

// Ordinary blocks run in 32 bits; a block from a damaged file whose values
// could overflow them runs in 64 bits. Below these bounds no intermediate
// of the pass leaves 31 bits.
constexpr std::int32_t kNarrowColumnInput = 1 << 12;
constexpr std::int32_t kNarrowRowInput = 1 << 13;

template <typename T>
std::uint8_t Clamp(T value) {
    value += 128;
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// One 8-point pass over in[0], in[step], ...; results before descaling.
template <typename T>
struct Butterfly {
    T even10, even11, even12, even13, odd0, odd1, odd2, odd3;
};

template <typename T>
inline Butterfly<T> Transform(T d0, T d1, T d2, T d3, T d4, T d5, T d6, T d7) {
    T z1 = (d2 + d6) * T{k0_541196100};
    const T tmp2 = z1 + d6 * T{-k1_847759065};
    const T tmp3 = z1 + d2 * T{k0_765366865};
    const T tmp0 = Scale<T>(d0 + d4, kConstBits);
    const T tmp1 = Scale<T>(d0 - d4, kConstBits);
    Butterfly<T> b;
    b.even10 = tmp0 + tmp3;
    b.even13 = tmp0 - tmp3;
    b.even11 = tmp1 + tmp2;
    b.even12 = tmp1 - tmp2;

    T o0 = d7, o1 = d5, o2 = d3, o3 = d1;
    z1 = o0 + o3;
    T z2 = o1 + o2;
    T z3 = o0 + o2;
    T z4 = o1 + o3;
    const T z5 = (z3 + z4) * T{k1_175875602};
    o0 *= T{k0_298631336};
    o1 *= T{k2_053119869};
    o2 *= T{k3_072711026};
    o3 *= T{k1_501321110};
    z1 *= T{-k0_899976223};
    z2 *= T{-k2_562915447};
    z3 *= T{-k1_961570560};
    z4 *= T{-k0_390180644};
    z3 += z5;
    z4 += z5;
    b.odd0 = o0 + z1 + z3;
    b.odd1 = o1 + z2 + z4;
    b.odd2 = o2 + z2 + z3;
    b.odd3 = o3 + z1 + z4;
    return b;
}

// The eight outputs of one pass, descaled, handed to put(index, value).
template <typename T, typename Put>
inline void PutOutputs(const Butterfly<T>& b, int shift, Put&& put) {
    put(0, Descale<T>(b.even10 + b.odd3, shift));
    put(7, Descale<T>(b.even10 - b.odd3, shift));
    put(1, Descale<T>(b.even11 + b.odd2, shift));
    put(6, Descale<T>(b.even11 - b.odd2, shift));
    put(2, Descale<T>(b.even12 + b.odd1, shift));
    put(5, Descale<T>(b.even12 - b.odd1, shift));
    put(3, Descale<T>(b.even13 + b.odd0, shift));
    put(4, Descale<T>(b.even13 - b.odd0, shift));
}

template <typename T, typename W>
void ColumnPass(const std::int32_t* d, W* work) {
    for (int column = 0; column < 8; ++column) {
        const std::int32_t* in = d + column;
        W* w = work + column;
        if (in[8] == 0 && in[16] == 0 && in[24] == 0 && in[32] == 0 && in[40] == 0 && in[48] == 0 && in[56] == 0) {
            const W dc = static_cast<W>(Scale<T>(in[0], kPass1Bits));
            for (int row = 0; row < 8; ++row) w[8 * row] = dc;
            continue;
        }
        const Butterfly<T> b = Transform<T>(in[0], in[8], in[16], in[24], in[32], in[40], in[48], in[56]);
        PutOutputs(b, kConstBits - kPass1Bits, [w](int row, T value) { w[8 * row] = static_cast<W>(value); });
    }
}

template <typename T, typename W>
void RowPass(const W* work, std::uint8_t* out, std::uint32_t rowStride) {
    for (int row = 0; row < 8; ++row) {
        const W* w = work + 8 * row;
        std::uint8_t* o = out + row * rowStride;
        if (w[1] == 0 && w[2] == 0 && w[3] == 0 && w[4] == 0 && w[5] == 0 && w[6] == 0 && w[7] == 0) {
            const std::uint8_t value = Clamp<T>(Descale<T>(w[0], kPass1Bits + 3));
            for (int i = 0; i < 8; ++i) o[i] = value;
            continue;
        }
        const Butterfly<T> b = Transform<T>(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        PutOutputs(b, kConstBits + kPass1Bits + 3, [o](int column, T value) { o[column] = Clamp<T>(value); });
    }
}

bool OnlyDc(const std::int16_t* coefficients) {
    std::uint32_t any = 0;
    for (int i = 1; i < 64; ++i) any |= static_cast<std::uint16_t>(coefficients[i]);
    return any == 0;
}

#if defined(__SSE2__)
// Eight 32-bit lanes in two registers: a pass's results before they are
// narrowed to 16 bits.
struct Lanes {
    __m128i lo, hi;
};

// Whether every 16-bit value lies strictly within +-bound.
inline __m128i WordsWithin(__m128i m, std::int16_t bound) {
    return _mm_and_si128(_mm_cmpgt_epi16(m, _mm_set1_epi16(static_cast<std::int16_t>(-bound))),
                         _mm_cmplt_epi16(m, _mm_set1_epi16(bound)));
}

// Sixteen-bit lanes (eight to a register) with paired multiply-adds: the
// inputs of a pass lie within 16 bits (the bounds below), and multiplying
// them out, each product that the butterfly forms from a sum of inputs
// becomes a sum of products with combined constants, the same integers.
inline __m128i Pair(std::int32_t a, std::int32_t b) {
    return _mm_setr_epi16(static_cast<short>(a), static_cast<short>(b), static_cast<short>(a), static_cast<short>(b),
                          static_cast<short>(a), static_cast<short>(b), static_cast<short>(a), static_cast<short>(b));
}

// Four of the eight lanes of one pass: lane j takes pairs of its inputs
// from the interleaved registers, out[k] receives its k-th output, descaled.
template <int kShift, bool kHigh>
inline void PairedPass(const __m128i* in, Lanes* out, __m128i round) {
    auto interleave = [](__m128i a, __m128i b) { return kHigh ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b); };
    const __m128i zero = _mm_setzero_si128();
    const __m128i tmp0 = _mm_srai_epi32(interleave(zero, _mm_add_epi16(in[0], in[4])), 16 - kConstBits);
    const __m128i tmp1 = _mm_srai_epi32(interleave(zero, _mm_sub_epi16(in[0], in[4])), 16 - kConstBits);
    const __m128i d26 = interleave(in[2], in[6]);
    const __m128i tmp2 = _mm_madd_epi16(d26, Pair(k0_541196100, k0_541196100 - k1_847759065));
    const __m128i tmp3 = _mm_madd_epi16(d26, Pair(k0_541196100 + k0_765366865, k0_541196100));
    const __m128i even10 = _mm_add_epi32(tmp0, tmp3), even13 = _mm_sub_epi32(tmp0, tmp3);
    const __m128i even11 = _mm_add_epi32(tmp1, tmp2), even12 = _mm_sub_epi32(tmp1, tmp2);

    const __m128i d71 = interleave(in[7], in[1]), d53 = interleave(in[5], in[3]);
    constexpr std::int32_t k5 = k1_175875602;
    const __m128i odd0 = _mm_add_epi32(
        _mm_madd_epi16(d71, Pair(k0_298631336 - k0_899976223 - k1_961570560 + k5, k5 - k0_899976223)),
        _mm_madd_epi16(d53, Pair(k5, k5 - k1_961570560)));
    const __m128i odd1 = _mm_add_epi32(
        _mm_madd_epi16(d71, Pair(k5, k5 - k0_390180644)),
        _mm_madd_epi16(d53, Pair(k2_053119869 - k2_562915447 - k0_390180644 + k5, k5 - k2_562915447)));
    const __m128i odd2 = _mm_add_epi32(
        _mm_madd_epi16(d71, Pair(k5 - k1_961570560, k5)),
        _mm_madd_epi16(d53, Pair(k5 - k2_562915447, k3_072711026 - k2_562915447 - k1_961570560 + k5)));
    const __m128i odd3 = _mm_add_epi32(
        _mm_madd_epi16(d71, Pair(k5 - k0_899976223, k1_501321110 - k0_899976223 - k0_390180644 + k5)),
        _mm_madd_epi16(d53, Pair(k5 - k0_390180644, k5)));

    auto put = [&](int k, __m128i value) {
        (kHigh ? out[k].hi : out[k].lo) = _mm_srai_epi32(_mm_add_epi32(value, round), kShift);
    };
    put(0, _mm_add_epi32(even10, odd3));
    put(7, _mm_sub_epi32(even10, odd3));
    put(1, _mm_add_epi32(even11, odd2));
    put(6, _mm_sub_epi32(even11, odd2));
    put(2, _mm_add_epi32(even12, odd1));
    put(5, _mm_sub_epi32(even12, odd1));
    put(3, _mm_add_epi32(even13, odd0));
    put(4, _mm_sub_epi32(even13, odd0));
}

template <int kShift>
inline void WordPass(const __m128i* in, Lanes* out, std::int32_t round) {
    const __m128i rounding = _mm_set1_epi32(round);
    PairedPass<kShift, false>(in, out, rounding);
    PairedPass<kShift, true>(in, out, rounding);
}

// m[k] holds row k of 16-bit values; afterwards m[k] holds column k.
inline void TransposeWords(__m128i* m) {
    const __m128i t0 = _mm_unpacklo_epi16(m[0], m[1]), t1 = _mm_unpackhi_epi16(m[0], m[1]);
    const __m128i t2 = _mm_unpacklo_epi16(m[2], m[3]), t3 = _mm_unpackhi_epi16(m[2], m[3]);
    const __m128i t4 = _mm_unpacklo_epi16(m[4], m[5]), t5 = _mm_unpackhi_epi16(m[4], m[5]);
    const __m128i t6 = _mm_unpacklo_epi16(m[6], m[7]), t7 = _mm_unpackhi_epi16(m[6], m[7]);
    const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
    const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
    const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
    const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
    m[0] = _mm_unpacklo_epi64(u0, u4);
    m[1] = _mm_unpackhi_epi64(u0, u4);
    m[2] = _mm_unpacklo_epi64(u1, u5);
    m[3] = _mm_unpackhi_epi64(u1, u5);
    m[4] = _mm_unpacklo_epi64(u2, u6);
    m[5] = _mm_unpackhi_epi64(u2, u6);
    m[6] = _mm_unpacklo_epi64(u3, u7);
    m[7] = _mm_unpackhi_epi64(u3, u7);
}

// Dequantization and both passes in lanes; false (nothing written) when
// a value is too large for 16-bit lanes: a quantization value of 2^15 or
// more, or inputs of either pass beyond the narrow bounds.
bool VectorTransform(const std::int16_t* coefficients, const std::uint16_t* quantization, std::uint8_t* out,
                     std::uint32_t rowStride) {
    Lanes rows[8];
    __m128i words[8];
    __m128i wide = _mm_setzero_si128(), inside = _mm_set1_epi16(-1);
    for (int k = 0; k < 8; ++k) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * k));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quantization + 8 * k));
        wide = _mm_or_si128(wide, q);
        // The product fits 16 bits when its high half only repeats the sign.
        const __m128i low = _mm_mullo_epi16(c, q), high = _mm_mulhi_epi16(c, q);
        inside = _mm_and_si128(inside, _mm_cmpeq_epi16(high, _mm_srai_epi16(low, 15)));
        inside = _mm_and_si128(inside, WordsWithin(low, kNarrowColumnInput));
        words[k] = low;
    }
    if ((_mm_movemask_epi8(wide) & 0xAAAA) != 0 || _mm_movemask_epi8(inside) != 0xFFFF) return false;
    constexpr int kColumnShift = kConstBits - kPass1Bits;
    WordPass<kColumnShift>(words, rows, 1 << (kColumnShift - 1));
    // Narrowing saturates, so a value beyond the bound stays beyond it.
    for (int k = 0; k < 8; ++k) {
        words[k] = _mm_packs_epi32(rows[k].lo, rows[k].hi);
        inside = _mm_and_si128(inside, WordsWithin(words[k], kNarrowRowInput));
    }
    if (_mm_movemask_epi8(inside) != 0xFFFF) return false;
    TransposeWords(words);
    // The samples' offset of 128 rides in the rounding term, a whole
    // multiple of the divisor.
    constexpr int kRowShift = kConstBits + kPass1Bits + 3;
    WordPass<kRowShift>(words, rows, (1 << (kRowShift - 1)) + (128 << kRowShift));
    for (int k = 0; k < 8; ++k) words[k] = _mm_packs_epi32(rows[k].lo, rows[k].hi);
    TransposeWords(words);
    for (int r = 0; r < 8; ++r)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * rowStride), _mm_packus_epi16(words[r], words[r]));
    return true;
}
#else

// |v| < bound for all 64 values, without branches so that it vectorises.
bool WithinMagnitude(const std::int32_t* values, std::int32_t bound) {
    const std::uint32_t offset = static_cast<std::uint32_t>(bound) - 1;
    const std::uint32_t span = 2 * offset;
    std::uint32_t outside = 0;
    for (int i = 0; i < 64; ++i) outside |= (static_cast<std::uint32_t>(values[i]) + offset) > span;
    return outside == 0;
}

// One 32-bit pass over eight lanes at once: lane j takes its eight inputs
// from in[8 * k + j] and gives its outputs to out[8 * k + j], descaled. The
// shortcuts for all-zero AC terms give exactly what the full butterfly
// gives, so the lanes run without branches and the compiler can vectorise.
template <bool kLanesAreRows>
void NarrowPass(const std::int32_t* in, std::int32_t* out, int shift) {
    for (int j = 0; j < 8; ++j) {
        const Butterfly<std::int32_t> b = Transform<std::int32_t>(in[j], in[8 + j], in[16 + j], in[24 + j], in[32 + j],
                                                                  in[40 + j], in[48 + j], in[56 + j]);
        PutOutputs(b, shift, [out, j](int k, std::int32_t value) { out[kLanesAreRows ? 8 * j + k : 8 * k + j] = value; });
    }
}

// Eight samples, shifted to 0..255 and clamped.
void PutRow(const std::int32_t* samples, std::uint8_t* out) {
    for (int c = 0; c < 8; ++c) out[c] = Clamp<std::int32_t>(samples[c]);
}

void Transpose(const std::int32_t* in, std::int32_t* out) {
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) out[8 * c + r] = in[8 * r + c];
}
#endif


}  // namespace

// Both passes then come to one rounded division by 8.
std::uint8_t FlatBlockSample(std::int16_t dc, std::uint16_t quantization) {
    return Clamp<std::int64_t>(Descale<std::int64_t>(static_cast<std::int64_t>(dc) * quantization, 3));
}

// A 16-bit coefficient times a 16-bit quantization value always fits 32
// bits, so the dequantized block is exact in int32.
void InverseDct(const std::int16_t* coefficients, const std::uint16_t* quantization, std::uint8_t* out,
                std::uint32_t rowStride) {
    if (OnlyDc(coefficients)) {
        const std::uint8_t value = FlatBlockSample(coefficients[0], quantization[0]);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) out[r * rowStride + c] = value;
        return;
    }
#if defined(__SSE2__)
    if (VectorTransform(coefficients, quantization, out, rowStride)) return;
#endif
    std::int32_t dequantized[64];
    for (int i = 0; i < 64; ++i) dequantized[i] = coefficients[i] * static_cast<std::int32_t>(quantization[i]);
#if !defined(__SSE2__)
    if (WithinMagnitude(dequantized, kNarrowColumnInput)) {
        std::int32_t work[64], rows[64], samples[64];
        NarrowPass<false>(dequantized, work, kConstBits - kPass1Bits);
        if (WithinMagnitude(work, kNarrowRowInput)) {
            // Rows become lanes; the results come back as columns.
            Transpose(work, rows);
            NarrowPass<true>(rows, samples, kConstBits + kPass1Bits + 3);
            for (int r = 0; r < 8; ++r) PutRow(samples + 8 * r, out + r * rowStride);
            return;
        }
    }
#endif
    std::int64_t work[64];
    ColumnPass<std::int64_t>(dequantized, work);
    RowPass<std::int64_t>(work, out, rowStride);
}

}  // namespace ebook
