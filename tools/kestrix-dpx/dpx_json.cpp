#include "dpx_json.h"

#include <cmath>

#include "dpx/text_utf8.h"

namespace kestrix_dpx {

namespace {

using Json = nlohmann::ordered_json;

Json number(float v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

template <size_t N>
Json text(const char (&field)[N]) {
    return dpx::textFieldUtf8(field);
}

Json elementJson(const dpx::ElementRecord& e) {
    Json j;
    j["dataSign"] = e.dataSign;
    j["lowData"] = e.lowData;
    j["lowQuantity"] = number(e.lowQuantity);
    j["highData"] = e.highData;
    j["highQuantity"] = number(e.highQuantity);
    j["descriptor"] = e.descriptor;
    j["transfer"] = e.transfer;
    j["colorimetric"] = e.colorimetric;
    j["bitDepth"] = e.bitDepth;
    j["packing"] = e.packing;
    j["encoding"] = e.encoding;
    j["dataOffset"] = e.dataOffset;
    j["endOfLinePadding"] = e.endOfLinePadding;
    j["endOfImagePadding"] = e.endOfImagePadding;
    j["description"] = text(e.description);
    return j;
}

}  // namespace

Json headerJson(const dpx::HeaderRecord& h) {
    Json j;
    j["magic"] = h.magic;
    j["imageOffset"] = h.imageOffset;
    j["version"] = text(h.version);
    j["fileSize"] = h.fileSize;
    j["dittoKey"] = h.dittoKey;
    j["genericSize"] = h.genericSize;
    j["industrySize"] = h.industrySize;
    j["userSize"] = h.userSize;
    j["fileName"] = text(h.fileName);
    j["creationDate"] = text(h.creationDate);
    j["creator"] = text(h.creator);
    j["project"] = text(h.project);
    j["copyright"] = text(h.copyright);
    j["encryptKey"] = h.encryptKey;

    j["imageOrientation"] = h.imageOrientation;
    j["numberOfElements"] = h.numberOfElements;
    j["pixelsPerLine"] = h.pixelsPerLine;
    j["linesPerElement"] = h.linesPerElement;
    Json elements = Json::array();
    for (const dpx::ElementRecord& e : h.elements) elements.push_back(elementJson(e));
    j["elements"] = elements;

    j["xOffset"] = h.xOffset;
    j["yOffset"] = h.yOffset;
    j["xCenter"] = number(h.xCenter);
    j["yCenter"] = number(h.yCenter);
    j["xOriginalSize"] = h.xOriginalSize;
    j["yOriginalSize"] = h.yOriginalSize;
    j["sourceImageFileName"] = text(h.sourceImageFileName);
    j["sourceDate"] = text(h.sourceDate);
    j["inputDevice"] = text(h.inputDevice);
    j["inputDeviceSerialNumber"] = text(h.inputDeviceSerialNumber);
    j["border"] = {h.border[0], h.border[1], h.border[2], h.border[3]};
    j["pixelAspectRatio"] = {h.pixelAspectRatio[0], h.pixelAspectRatio[1]};
    j["xScannedSize"] = number(h.xScannedSize);
    j["yScannedSize"] = number(h.yScannedSize);

    j["filmManufacturerId"] = text(h.filmManufacturerId);
    j["filmType"] = text(h.filmType);
    j["perfsOffset"] = text(h.perfsOffset);
    j["prefix"] = text(h.prefix);
    j["count"] = text(h.count);
    j["format"] = text(h.format);
    j["framePosition"] = h.framePosition;
    j["sequenceLength"] = h.sequenceLength;
    j["heldCount"] = h.heldCount;
    j["frameRate"] = number(h.frameRate);
    j["shutterAngle"] = number(h.shutterAngle);
    j["frameId"] = text(h.frameId);
    j["slateInfo"] = text(h.slateInfo);

    j["timeCode"] = h.timeCode;
    j["userBits"] = h.userBits;
    j["interlaced"] = h.interlaced;
    j["fieldNumber"] = h.fieldNumber;
    j["videoSignal"] = h.videoSignal;
    j["padding"] = h.padding;
    j["horizontalSampleRate"] = number(h.horizontalSampleRate);
    j["verticalSampleRate"] = number(h.verticalSampleRate);
    j["temporalFrameRate"] = number(h.temporalFrameRate);
    j["timeOffset"] = number(h.timeOffset);
    j["gamma"] = number(h.gamma);
    j["blackLevel"] = number(h.blackLevel);
    j["blackGain"] = number(h.blackGain);
    j["breakPoint"] = number(h.breakPoint);
    j["whiteLevel"] = number(h.whiteLevel);
    j["integrationTimes"] = number(h.integrationTimes);

    j["byteOrder"] = h.requiresByteSwap() ? "big" : "little";
    j["imageWidth"] = h.imageWidth();
    j["imageHeight"] = h.imageHeight();
    j["elementCount"] = h.elementCount();
    j["timeCodeText"] = h.timeCodeText();
    j["userBitsText"] = h.userBitsText();
    const std::string edge = h.filmEdgeCodeText();
    j["filmEdgeCodeText"] = dpx::textUtf8(edge.data(), edge.size());
    return j;
}

std::string dumpJson(const nlohmann::ordered_json& json) {
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kestrix_dpx
