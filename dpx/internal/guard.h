// Included first by every internal header: they are for the library itself
// and the tests that link kestrix_dpx_internal.
#pragma once
#if !defined(KESTRIX_DPX_INTERNAL)
#error "internal header of the DPX library: include the headers in dpx/include instead"
#endif
