/* "Premiere Window Suite": the host's main window, as the owner of a plug-in's
 * dialogs. The host sets every entry. */
#pragma once

#include "sdk/premiere/pr_types.h"

#define kPrSDKWindowSuite "Premiere Window Suite"
#define kPrSDKWindowSuiteVersion 1

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PrSDKWindowSuite {
    prWnd (*GetMainWindow)(void);
} PrSDKWindowSuite;

#ifdef __cplusplus
}  /* extern "C" */
#endif
