// The function-table entries of the options records: flattening for project
// files and inflating from them, new output options, their release, the
// output options dialog, and the texts the host shows.
#pragma once

#include "sdk/aftereffects/aeio_function_block.h"

namespace kestrix::aftereffects {

A_Err flattenOptions(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, AEIO_Handle* flat_optionsPH);
A_Err inflateOptions(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, AEIO_Handle flat_optionsH);
A_Err getInSpecInfo(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, AEIO_Verbiage* verbiageP);
A_Err initOutputSpec(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, A_Boolean* user_interacted);
A_Err getFlatOutputOptions(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, AEIO_Handle* optionsH);
A_Err disposeOutputOptions(AEIO_BasicData* basic_dataP, void* optionsPV);
A_Err userOptionsDialog(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, const PF_EffectWorld* sample0,
                        A_Boolean* user_interacted0);
A_Err getOutputInfo(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, AEIO_Verbiage* verbiageP);

}  // namespace kestrix::aftereffects
