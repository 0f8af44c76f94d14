// The host services an importer call brings in its standard parameters.
#include "premiere/importer.h"

namespace kestrix::premiere {

PlugMemoryFuncs* memoryOf(const imStdParms* stdParms) {
    return stdParms && stdParms->piSuites ? stdParms->piSuites->memFuncs : nullptr;
}

SPBasicSuite* basicOf(const imStdParms* stdParms) {
    if (!stdParms || !stdParms->piSuites || !stdParms->piSuites->utilFuncs) return nullptr;
    const PlugUtilFuncs* util = stdParms->piSuites->utilFuncs;
    return util->getSPBasicSuite ? util->getSPBasicSuite() : nullptr;
}

}  // namespace kestrix::premiere
