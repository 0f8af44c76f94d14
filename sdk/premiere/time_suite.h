/* "Premiere Time Suite": the host's time base. The host sets every entry. */
#pragma once

#include "sdk/premiere/pr_types.h"

#define kPrSDKTimeSuite "Premiere Time Suite"
#define kPrSDKTimeSuiteVersion 1

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PrSDKTimeSuite {
    /* Ticks in one second; the same for the whole session. */
    prSuiteError (*GetTicksPerSecond)(PrTime* outTicksPerSec);
} PrSDKTimeSuite;

#ifdef __cplusplus
}  /* extern "C" */
#endif
