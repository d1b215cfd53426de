// The composite operators eight pixels wide; compiled with AVX2 and used only when the
// processor has it.
#include "core/float_blend.h"
#include "core/int_blend.h"

#include <immintrin.h>

namespace tc::floatblend {

void rowAvx2(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha)
{
    dispatchRow<8>(mode, dst, src, n, alpha, srcAlpha);
    // The callers are SSE code: leaving the upper register halves dirty would slow every one of
    // their instructions down.
    _mm256_zeroupper();
}

} // namespace tc::floatblend

namespace tc::intblend {

int rowsAvx2(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha)
{
    const int done = dispatchRows<__m256i>(mode, dst, src, n, alpha, srcAlpha);
    _mm256_zeroupper();
    return done;
}

} // namespace tc::intblend
