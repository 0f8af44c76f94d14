/* "MediaCore Export Param Suite": the exporter builds its parameters in the host and
 * reads and changes their values. The host sets every entry; the plug-in calls them
 * during its exporter selectors. Identifiers and names are zero-terminated; names are
 * at most 255 UTF-16 units. An unknown plug-in ID, multi-group, group or parameter
 * gives suiteError_InvalidParms. */
#pragma once

#include "sdk/premiere/export_param_types.h"
#include "sdk/premiere/pr_types.h"

#define kPrSDKExportParamSuite "MediaCore Export Param Suite"
#define kPrSDKExportParamSuiteVersion 3

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PrSDKExportParamSuite {
    /* A new multi-group (a set of parameters); *outMultiGroupIndex receives its index,
     * 0 for the first. It holds the group ADBETopParamGroup. */
    prSuiteError (*AddMultiGroup)(csSDK_uint32 inExporterID, csSDK_int32* outMultiGroupIndex);
    /* A group under inParentGroupIdentifier, which must exist. */
    prSuiteError (*AddParamGroup)(csSDK_uint32 inExporterID, csSDK_int32 inMultiGroupIndex,
                                  const char* inParentGroupIdentifier, const char* inGroupIdentifier,
                                  const prUTF16Char* inGroupName, prBool inHidden, prBool inCollapsed,
                                  prBool inDisabled);
    /* A parameter in a group, with its default value; its identifier must be new. */
    prSuiteError (*AddParam)(csSDK_uint32 inExporterID, csSDK_int32 inMultiGroupIndex,
                             const char* inGroupIdentifier, const exNewParamInfo* inParamInfo);
    /* The version of the set of parameters, stored with them. */
    prSuiteError (*SetParamsVersion)(csSDK_uint32 inExporterID, csSDK_int32 inParamsVersion);
    prSuiteError (*GetParamsVersion)(csSDK_uint32 inExporterID, csSDK_int32* outParamsVersion);
    /* The label of a parameter or of a group. */
    prSuiteError (*SetParamName)(csSDK_uint32 inExporterID, csSDK_int32 inMultiGroupIndex,
                                 const char* inParamIdentifier, const prUTF16Char* inParamName);
    /* Empties the list of values the parameter offers. */
    prSuiteError (*ClearConstrainedValues)(csSDK_uint32 inExporterID, csSDK_int32 inMultiGroupIndex,
                                           const char* inParamIdentifier);
    /* Appends a value with its label to the list the parameter offers; with a list, the
     * user picks only listed values. */
    prSuiteError (*AddConstrainedValuePair)(csSDK_uint32 inExporterID, csSDK_int32 inMultiGroupIndex,
                                            const char* inParamIdentifier, const exOneParamValueRec* inValue,
                                            const prUTF16Char* inValueName);
    /* The parameter's value, range and state. */
    prSuiteError (*GetParamValue)(csSDK_uint32 inExporterID, csSDK_int32 inMultiGroupIndex,
                                  const char* inParamIdentifier, exParamValues* outValue);
    /* Replaces the parameter's value, range and state. Does not call the exporter back. */
    prSuiteError (*ChangeParam)(csSDK_uint32 inExporterID, csSDK_int32 inMultiGroupIndex,
                                const char* inParamIdentifier, const exParamValues* inValue);
} PrSDKExportParamSuite;

#ifdef __cplusplus
}  /* extern "C" */
#endif
