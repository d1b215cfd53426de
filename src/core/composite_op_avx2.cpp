// The floating-point blend modes eight pixels wide; compiled with AVX2 and used only when the
// processor has it.
#include "core/float_blend.h"

namespace tc::floatblend {

void rowAvx2(Mode mode, uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, const uint8_t* srcAlpha)
{
    dispatchRow<8>(mode, dst, src, n, alpha, srcAlpha);
}

} // namespace tc::floatblend
