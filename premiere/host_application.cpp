#include "premiere/host_application.h"

#include "sdk/premiere/app_info_suite.h"

namespace kestrix::premiere {

bool loadedByAfterEffects(SPBasicSuite* basic) {
    if (!basic || !basic->AcquireSuite) return false;
    const void* suite = nullptr;
    if (basic->AcquireSuite(kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion, &suite) != kSPNoError || !suite)
        return false;
    const auto* appInfo = static_cast<const PrSDKAppInfoSuite*>(suite);
    csSDK_uint32 code = 0;
    const bool answered = appInfo->GetAppInfo && appInfo->GetAppInfo(kAppInfo_AppFourCC, &code) == suiteError_NoError;
    if (basic->ReleaseSuite) basic->ReleaseSuite(kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion);
    return answered && code == kAppAfterEffects;
}

}  // namespace kestrix::premiere
