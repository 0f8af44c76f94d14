// The number a code list entry stands for, to compare with or store in a
// header field: `e.descriptor == codeValue(Descriptor::Undefined)`.
#pragma once
#if !defined(KESTRIX_DPX_INTERNAL)
#error "internal header of the DPX library: include the headers in dpx/include instead"
#endif

#include <type_traits>

#include "dpx/code_lists.h"

namespace dpx {

template <class CODE>
constexpr std::underlying_type_t<CODE> codeValue(CODE code) {
    return static_cast<std::underlying_type_t<CODE>>(code);
}

}  // namespace dpx
