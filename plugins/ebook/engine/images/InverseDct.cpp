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
// Eight 32-bit lanes in two registers, for the narrow passes: every
// product there has both factors within 16 bits (the inputs' bounds keep
// each sum that is multiplied below 2^15), so the 16-bit multiplies give
// the exact 32-bit products the scalar passes form.
struct Lanes {
    __m128i lo, hi;
    Lanes() = default;
    Lanes(__m128i l, __m128i h) : lo(l), hi(h) {}
    explicit Lanes(std::int32_t value) : lo(_mm_set1_epi32(value)), hi(lo) {}
};

inline Lanes operator+(Lanes a, Lanes b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
inline Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)}; }
inline Lanes operator<<(Lanes a, int n) { return {_mm_slli_epi32(a.lo, n), _mm_slli_epi32(a.hi, n)}; }
inline Lanes operator>>(Lanes a, int n) { return {_mm_srai_epi32(a.lo, n), _mm_srai_epi32(a.hi, n)}; }
inline Lanes operator*(Lanes a, Lanes b) {
    const __m128i x = _mm_packs_epi32(a.lo, a.hi), y = _mm_packs_epi32(b.lo, b.hi);
    const __m128i low = _mm_mullo_epi16(x, y), high = _mm_mulhi_epi16(x, y);
    return {_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)};
}
inline Lanes& operator+=(Lanes& a, Lanes b) { return a = a + b; }
inline Lanes& operator*=(Lanes& a, Lanes b) { return a = a * b; }

inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpacklo_epi32(c, d);
    const __m128i t2 = _mm_unpackhi_epi32(a, b), t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t1);
    b = _mm_unpackhi_epi64(t0, t1);
    c = _mm_unpacklo_epi64(t2, t3);
    d = _mm_unpackhi_epi64(t2, t3);
}

// m[k] holds row k; afterwards m[k] holds column k.
inline void Transpose8(Lanes* m) {
    Transpose4(m[0].lo, m[1].lo, m[2].lo, m[3].lo);
    Transpose4(m[0].hi, m[1].hi, m[2].hi, m[3].hi);
    Transpose4(m[4].lo, m[5].lo, m[6].lo, m[7].lo);
    Transpose4(m[4].hi, m[5].hi, m[6].hi, m[7].hi);
    for (int k = 0; k < 4; ++k) {
        const __m128i upperRight = m[k].hi;
        m[k].hi = m[k + 4].lo;
        m[k + 4].lo = upperRight;
    }
}

// One pass over eight lanes: lane j takes in[k] lane j as its k-th input,
// and out[k] receives its k-th output, descaled.
inline void LanePass(const Lanes* in, Lanes* out, int shift) {
    const Butterfly<Lanes> b = Transform<Lanes>(in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7]);
    PutOutputs(b, shift, [out](int k, Lanes value) { out[k] = value; });
}

inline bool LanesWithin(const Lanes* m, std::int32_t bound) {
    const __m128i above = _mm_set1_epi32(-bound), below = _mm_set1_epi32(bound);
    __m128i inside = _mm_set1_epi32(-1);
    for (int k = 0; k < 8; ++k) {
        inside = _mm_and_si128(inside, _mm_and_si128(_mm_cmpgt_epi32(m[k].lo, above), _mm_cmplt_epi32(m[k].lo, below)));
        inside = _mm_and_si128(inside, _mm_and_si128(_mm_cmpgt_epi32(m[k].hi, above), _mm_cmplt_epi32(m[k].hi, below)));
    }
    return _mm_movemask_epi8(inside) == 0xFFFF;
}

// Dequantization and both passes in lanes; false (nothing written) when
// a value is too large for the 16-bit products: a quantization value of
// 2^15 or more, or inputs of either pass beyond the narrow bounds.
bool VectorTransform(const std::int16_t* coefficients, const std::uint16_t* quantization, std::uint8_t* out,
                     std::uint32_t rowStride) {
    Lanes rows[8], work[8];
    __m128i wide = _mm_setzero_si128();
    for (int k = 0; k < 8; ++k) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * k));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quantization + 8 * k));
        wide = _mm_or_si128(wide, q);
        const __m128i low = _mm_mullo_epi16(c, q), high = _mm_mulhi_epi16(c, q);
        rows[k] = {_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)};
    }
    if ((_mm_movemask_epi8(wide) & 0xAAAA) != 0 || !LanesWithin(rows, kNarrowColumnInput)) return false;
    LanePass(rows, work, kConstBits - kPass1Bits);
    if (!LanesWithin(work, kNarrowRowInput)) return false;
    Transpose8(work);
    LanePass(work, rows, kConstBits + kPass1Bits + 3);
    Transpose8(rows);
    const __m128i bias = _mm_set1_epi32(128);
    for (int r = 0; r < 8; ++r) {
        const __m128i words = _mm_packs_epi32(_mm_add_epi32(rows[r].lo, bias), _mm_add_epi32(rows[r].hi, bias));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * rowStride), _mm_packus_epi16(words, words));
    }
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

// A 16-bit coefficient times a 16-bit quantization value always fits 32
// bits, so the dequantized block is exact in int32.
void InverseDct(const std::int16_t* coefficients, const std::uint16_t* quantization, std::uint8_t* out,
                std::uint32_t rowStride) {
    if (OnlyDc(coefficients)) {
        // Both passes then come to one rounded division by 8.
        const std::int64_t dc = static_cast<std::int64_t>(coefficients[0]) * quantization[0];
        const std::uint8_t value = Clamp<std::int64_t>(Descale<std::int64_t>(dc, 3));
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
