#include "photoshop/file_description.h"

#include <cstdio>
#include <cstring>

#include "dpx/code_lists.h"
#include "dpx/text_utf8.h"

namespace kestrix {

namespace {

constexpr char kLineEnd[] = "&#xA;";

class DescriptionWriter {
public:
    explicit DescriptionWriter(std::string& text) : text_(text) {}

    void line(const char* label) {
        text_ += label;
        end();
    }
    void empty() { end(); }

    void text(const char* label, const char* field, size_t width) {
        text_ += label;
        appendFileText(field, dpx::textFieldLength(field, width));
        end();
    }
    void unsignedValue(const char* label, uint32_t value) {
        text_ += label;
        appendUnsigned(value);
        end();
    }
    void real(const char* label, float value) {
        text_ += label;
        appendReal(value);
        end();
    }
    void code(const char* label, const char* name) {
        text_ += label;
        text_ += name;
        end();
    }
    void escapedCText(const char* label, const char* ctext) {
        text_ += label;
        appendFileText(ctext, std::strlen(ctext));
        end();
    }
    void pair(const char* label, uint32_t a, uint32_t b) {
        text_ += label;
        text_ += '[';
        appendUnsigned(a);
        text_ += ", ";
        appendUnsigned(b);
        text_ += ']';
        end();
    }
    void pair(const char* label, float a, float b) {
        text_ += label;
        text_ += '[';
        appendReal(a);
        text_ += ", ";
        appendReal(b);
        text_ += ']';
        end();
    }

    void appendUnsigned(uint32_t value) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(value));
        text_ += buffer;
    }
    void appendReal(float value) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
        text_ += buffer;
    }
    void append(const char* s) { text_ += s; }
    void end() { text_ += kLineEnd; }

private:
    // Text from the file: as UTF-8 the packet can carry, then escaped.
    void appendFileText(const char* text, size_t length) {
        const std::string utf8 = dpx::textUtf8(text, length);
        appendEscaped(utf8.data(), utf8.size(), text_);
    }

    std::string& text_;
};

void describeFile(const dpx::HeaderRecord& h, DescriptionWriter& w) {
    w.line("Kestrix File Description");
    w.empty();
    w.code("Byte Order: ", h.magic == dpx::kMagicMachine ? "Little Endian" : "Big Endian");
    w.text("Version: ", h.version, sizeof h.version);
    w.unsignedValue("File Size: ", h.fileSize);
    w.append("Ditto Key: ");
    w.appendUnsigned(h.dittoKey);
    w.append(h.dittoKey != 0 ? " (new frame)" : " (same as previous frame)");
    w.end();
    w.unsignedValue("Generic Size: ", h.genericSize);
    w.unsignedValue("Industry Size: ", h.industrySize);
    w.unsignedValue("User Size: ", h.userSize);
    w.text("File Name: ", h.fileName, sizeof h.fileName);
    w.text("Creation Date: ", h.creationDate, sizeof h.creationDate);
    w.text("Creator: ", h.creator, sizeof h.creator);
    w.text("Project: ", h.project, sizeof h.project);
    w.text("Copyright: ", h.copyright, sizeof h.copyright);
    char key[16];
    std::snprintf(key, sizeof key, "%x", static_cast<unsigned>(h.encryptKey));
    w.append("Encrypt Key: 0x");
    w.append(key);
    if (h.encryptKey == 0xFFFFFFFF) w.append(" (unencrypted)");
    w.end();
    w.empty();
}

void describeImage(const dpx::HeaderRecord& h, DescriptionWriter& w) {
    w.unsignedValue("Width: ", h.imageWidth());
    w.unsignedValue("Height: ", h.imageHeight());
    w.code("Image Orientation: ", dpx::orientationText(h.imageOrientation));
    w.unsignedValue("Number of Elements: ", h.numberOfElements);
    w.unsignedValue("Pixels Per Line: ", h.pixelsPerLine);
    w.unsignedValue("Lines Per Element: ", h.linesPerElement);
    w.empty();
}

void describeSource(const dpx::HeaderRecord& h, DescriptionWriter& w) {
    w.pair("Offset: ", h.xOffset, h.yOffset);
    w.pair("Center: ", h.xCenter, h.yCenter);
    w.pair("Original Size: ", h.xOriginalSize, h.yOriginalSize);
    w.text("Source Image File Name: ", h.sourceImageFileName, sizeof h.sourceImageFileName);
    w.text("Source Date: ", h.sourceDate, sizeof h.sourceDate);
    w.text("Input Device: ", h.inputDevice, sizeof h.inputDevice);
    w.text("Input Device Serial Number: ", h.inputDeviceSerialNumber,
           sizeof h.inputDeviceSerialNumber);
    w.append("Border: [");
    for (int i = 0; i < 4; ++i) {
        if (i > 0) w.append(", ");
        w.appendUnsigned(h.border[i]);
    }
    w.append("]");
    w.end();
    w.append("Pixel Aspect Ratio: ");
    w.appendUnsigned(h.pixelAspectRatio[0]);
    w.append(" / ");
    w.appendUnsigned(h.pixelAspectRatio[1]);
    w.end();
    w.pair("Scanned Size: ", h.xScannedSize, h.yScannedSize);
    w.empty();
}

void describeFilmAndTelevision(const dpx::HeaderRecord& h, DescriptionWriter& w) {
    char edge[17];
    h.filmEdgeCodeText(edge);
    w.escapedCText("Film Edge Code: ", edge);
    w.text("Format: ", h.format, sizeof h.format);
    w.unsignedValue("Frame Position: ", h.framePosition);
    w.unsignedValue("Sequence Length: ", h.sequenceLength);
    w.unsignedValue("Held Count: ", h.heldCount);
    w.real("Frame Rate: ", h.frameRate);
    w.real("Shutter Angle: ", h.shutterAngle);
    w.text("Frame ID: ", h.frameId, sizeof h.frameId);
    w.text("Slate Info: ", h.slateInfo, sizeof h.slateInfo);
    char timeCode[12];
    h.timeCodeText(timeCode);
    w.escapedCText("Time Code: ", timeCode);
    char userBits[12];
    h.userBitsText(userBits);
    w.escapedCText("User Bits: ", userBits);
    w.code("Interlaced: ", h.interlaced == 1 ? "Yes" : "No");
    w.unsignedValue("Field Number: ", h.fieldNumber);
    w.code("Signal: ", dpx::videoSignalText(h.videoSignal));
    w.real("Horizontal Sample Rate: ", h.horizontalSampleRate);
    w.real("Vertical Sample Rate: ", h.verticalSampleRate);
    w.real("Temporal Frame Rate: ", h.temporalFrameRate);
    w.real("Time Offset: ", h.timeOffset);
    w.real("Gamma: ", h.gamma);
    w.real("Black Level: ", h.blackLevel);
    w.real("Black Gain: ", h.blackGain);
    w.real("Break Point: ", h.breakPoint);
    w.real("White Level: ", h.whiteLevel);
    w.real("Integration Times: ", h.integrationTimes);
}

void describeElement(const dpx::ElementRecord& e, int number, DescriptionWriter& w) {
    w.empty();
    w.empty();
    w.append("=Element ");
    w.appendUnsigned(static_cast<uint32_t>(number));
    w.append("=");
    w.end();
    w.code("Signed: ", e.dataSign != 0 ? "Yes" : "No");
    w.unsignedValue("Low Data: ", e.lowData);
    w.real("Low Quantity: ", e.lowQuantity);
    w.unsignedValue("High Data: ", e.highData);
    w.real("High Quantity: ", e.highQuantity);
    w.code("Descriptor: ", dpx::descriptorText(e.descriptor));
    w.code("Transfer: ", dpx::transferText(e.transfer));
    w.code("Colorimetric: ", dpx::transferText(e.colorimetric));
    w.unsignedValue("Bit Depth: ", e.bitDepth);
    w.code("Packing: ", dpx::packingText(e.packing));
    w.code("Encoding: ", dpx::encodingText(e.encoding));
    w.unsignedValue("Data Offset: ", e.dataOffset);
    w.unsignedValue("End of Line Padding: ",
                    e.endOfLinePadding == 0xFFFFFFFF ? 0 : e.endOfLinePadding);
    w.unsignedValue("End of Image Padding: ",
                    e.endOfImagePadding == 0xFFFFFFFF ? 0 : e.endOfImagePadding);
    w.text("Description: ", e.description, sizeof e.description);
}

}  // namespace

void appendEscaped(const char* text, size_t length, std::string& out) {
    // One pass gives the same text as replacing "&", then "<", then ">".
    for (size_t i = 0; i < length; ++i) {
        switch (text[i]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += text[i]; break;
        }
    }
}

void appendFileDescription(const dpx::HeaderRecord& header, std::string& out) {
    std::string text;
    text.reserve(4096);
    DescriptionWriter w(text);
    describeFile(header, w);
    describeImage(header, w);
    describeSource(header, w);
    describeFilmAndTelevision(header, w);
    const int blocks = header.numberOfElements < dpx::kMaxElements ? header.numberOfElements
                                                                   : dpx::kMaxElements;
    for (int i = 1; i <= blocks; ++i) describeElement(header.elements[i - 1], i, w);
    out += text;
}

}  // namespace kestrix
