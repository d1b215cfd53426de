// The three-box blur's strips with two pixels per register; compiled with AVX2 and used only
// when the processor has it.
#include "core/blur_strip.h"

namespace tc::blur {

void stripAvx2(uint32_t* io, size_t stride, int count, const ThreeBoxes& k, void* ring1, void* ring2)
{
    blurStrip<Avx2>(io, stride, count, k, ring1, ring2);
    // The callers are SSE code: leaving the upper register halves dirty would slow every one of
    // their instructions down.
    _mm256_zeroupper();
}

} // namespace tc::blur
