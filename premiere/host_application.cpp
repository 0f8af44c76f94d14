/*
 * Asks the host's App Info Suite for the application's four-character code and compares it with
 * that of After Effects.
 */
#include "premiere/host_application.h"

#include "premiere/host_suites.h"
#include "sdk/premiere/app_info_suite.h"

namespace kestrix::premiere {

bool loadedByAfterEffects(SPBasicSuite* basic) {
    const PrSDKAppInfoSuite* appInfo = nullptr;
    acquireSuite(basic, kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion, appInfo);
    if (!appInfo) return false;
    csSDK_uint32 code = 0;
    const bool answered = appInfo->GetAppInfo && appInfo->GetAppInfo(kAppInfo_AppFourCC, &code) == suiteError_NoError;
    // Released before the answer is judged, so a failed query gives the suite back too.
    releaseSuite(basic, kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion, appInfo);
    return answered && code == kAppAfterEffects;
}

}  // namespace kestrix::premiere
