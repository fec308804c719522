#pragma once
// The accurate integer inverse DCT that JPEG decoders commonly offer as
// their "slow" choice, reproduced exactly so that our gray images equal the
// reference decoder's byte for byte.
#include <cstdint>

namespace ebook {

// 16-bit coefficients and quantization values in natural (row-major) order
// (so that no intermediate leaves 64 bits); out
// receives 8 rows of 8 samples, rowStride bytes apart.
void InverseDct(const std::int16_t* coefficients, const std::uint16_t* quantization, std::uint8_t* out,
                std::uint32_t rowStride);

// The one value every sample of a block takes when its AC terms are all 0.
std::uint8_t FlatBlockSample(std::int16_t dc, std::uint16_t quantization);

}  // namespace ebook
