// The number a code list entry stands for, to compare with or store in a
// header field: `e.descriptor == codeValue(Descriptor::Undefined)`.
#pragma once
#include "internal/guard.h"

#include <type_traits>

#include "dpx/code_lists.h"

namespace dpx {

template <class CODE>
constexpr std::underlying_type_t<CODE> codeValue(CODE code) {
    return static_cast<std::underlying_type_t<CODE>>(code);
}

}  // namespace dpx
