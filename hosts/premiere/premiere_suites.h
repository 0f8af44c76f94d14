// The simulated Premiere's services behind the plug-in interface: the importer's
// memory and utility functions, the suites it registers with the basic suite, and the
// state they act on (frames, parameters, export files, the renderer). The functions
// carry no context, so they act on the services made current with activate().
// Internal to the host library.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "hosts/common/host_memory.h"
#include "hosts/common/suite_registry.h"
#include "hosts/premiere/export_files.h"
#include "hosts/premiere/frame_store.h"
#include "hosts/premiere/param_store.h"
#include "hosts/premiere/premiere_host.h"
#include "hosts/premiere/sequence_renderer.h"
#include "sdk/premiere/app_info_suite.h"
#include "sdk/premiere/export_file_suite.h"
#include "sdk/premiere/export_info_suite.h"
#include "sdk/premiere/export_param_suite.h"
#include "sdk/premiere/exporter_entry.h"
#include "sdk/premiere/importer_entry.h"
#include "sdk/premiere/memory_manager_suite.h"
#include "sdk/premiere/ppix_cache_suite.h"
#include "sdk/premiere/ppix_creator_suite.h"
#include "sdk/premiere/ppix_suite.h"
#include "sdk/premiere/sequence_render_suite.h"
#include "sdk/premiere/time_suite.h"
#include "sdk/premiere/window_suite.h"

namespace kestrix::host::premiere {

// A file the importer has been asked to open: its handle and private data as the
// host keeps them between calls.
struct PremiereHost::ImportFile {
    std::string path;
    std::u16string path16;
    csSDK_uint32 importID = 0;
    imFileRef ref = kPrClosedFileRef;
    PrMemoryHandle privateData = nullptr;
};

// A frame's memory (bottom-up rows) in picture order.
Frame frameFromMemory(const char* pixels, int32_t rowBytes, int32_t width, int32_t height, PrPixelFormat format);

// The owner HostMemory records for blocks the plug-in allocates.
inline const char* const kPluginOwner = "plug-in";

class PremiereSuites {
public:
    PremiereSuites(HostMemory& memory, SuiteRegistry& registry, const HostSettings& settings,
                   const HostFaults& faults, const SourceInfo& source);
    ~PremiereSuites();
    PremiereSuites(const PremiereSuites&) = delete;
    PremiereSuites& operator=(const PremiereSuites&) = delete;

    void activate();
    static PremiereSuites* active();

    imStdParms* importerParms() { return &importerParms_; }
    exportStdParms* exporterParms() { return &exporterParms_; }
    csSDK_uint32 exporterID() const { return kExporterID; }
    SPBasicSuite* basicSuite() const { return const_cast<SPBasicSuite*>(registry_.basicSuite()); }

    HostMemory& memory;
    const HostSettings& settings;
    const HostFaults& faults;
    const SourceInfo& source;
    FrameStore frames;
    ParamStore params;
    ExportFiles files;
    SequenceRenderer renderer;

    void problem(const std::string& text);
    std::vector<std::string> takeProblems();
    // A call of `function` with a plug-in ID this host never gave; false then.
    bool checkExporterID(csSDK_uint32 id, const char* function);

    static constexpr csSDK_uint32 kExporterID = 0x4B505201;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> problems_;

    PlugMemoryFuncs memoryFuncs_;
    PlugUtilFuncs utilFuncs_;
    imPluginSuites pluginSuites_;
    imStdParms importerParms_;
    exportStdParms exporterParms_;
    PrSDKAppInfoSuite appInfo_;
    PrSDKPPixCreatorSuite ppixCreator_;
    PrSDKPPixCacheSuite ppixCache_;
    PrSDKPPixSuite ppix_;
    PrSDKTimeSuite time_;
    PrSDKMemoryManagerSuite memoryManager_;
    PrSDKWindowSuite window_;
    PrSDKExportParamSuite exportParam_;
    PrSDKExportInfoSuite exportInfo_;
    PrSDKExportFileSuite exportFile_;
    PrSDKSequenceRenderSuite sequenceRender_;
    SuiteRegistry& registry_;
};

}  // namespace kestrix::host::premiere
