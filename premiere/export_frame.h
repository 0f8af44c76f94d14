// exSelExport: render the frame at the record's start time and write it as
// one DPX file into the host's file object.
#pragma once

#include "premiere/export_instance_data.h"
#include "sdk/premiere/exporter_export_record.h"

namespace kestrix::premiere {

// 0 on success or when no video is asked for; the render's 0x00030001 as
// it is; 14 when the file cannot be written, the settings describe no file
// the writer can make, or the render fails or delivers no frame or one in
// another pixel format; 7 without the instance's suites or memory for the
// samples. Throws nothing.
prMALError exportFrame(ExportInstanceData* data, exDoExportRec& record);

}  // namespace kestrix::premiere
