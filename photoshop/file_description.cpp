/*
 * Turns a loaded header into labelled lines in a fixed order: file, image, source, film and
 * television, then one block per element. appendFileDescription collects the text in a local
 * string through a DescriptionWriter and adds it to the caller's string in one step at the end, so
 * an exception midway leaves the caller's string as it was. Labels and names from the code lists
 * go in as they are, while strings from the header pass through UTF-8 conversion and then
 * escaping.
 */
#include "photoshop/file_description.h"

#include <cstdio>
#include <cstring>

#include "dpx/code_lists.h"
#include "dpx/header_undefined.h"
#include "dpx/text_utf8.h"

namespace kestrix {

namespace {

// Already XML markup, so end() adds it raw; sent through appendEscaped, its ampersand would become
// "&amp;" and the line break would show up as literal text.
constexpr char kLineEnd[] = "&#xA;";

// Writes into a string it does not own, which must outlive it. The labelled methods each finish
// their line, while append, appendUnsigned and appendReal leave it open, so a line built from
// pieces must be closed with end().
class DescriptionWriter {
public:
    explicit DescriptionWriter(std::string& text) : text_(text) {}

    void line(const char* label) {
        text_ += label;
        end();
    }
    void empty() { end(); }

    void text(const char* label, const std::string& value) {
        text_ += label;
        appendFileText(value.data(), value.size());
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
    // The name is added unescaped, so it must contain no markup characters, and it must not be
    // null.
    void code(const char* label, const char* name) {
        text_ += label;
        text_ += name;
        end();
    }
    // Measures the text with strlen, so the caller's buffer must end in a zero.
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
    // The argument types pick the overload: two uint32_t values print whole, as in "[0, 12]", and
    // two floats go through appendReal, as in "[0.5, 12]".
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
        // The largest value, 4294967295, takes ten digits and a terminating zero, so 16 bytes are
        // enough.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(value));
        text_ += buffer;
    }
    void appendReal(float value) {
        char buffer[64];
        // %g keeps six significant digits and drops trailing zeros: 24.0 prints as "24" and one
        // third as "0.333333".
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
        text_ += buffer;
    }
    void append(const char* s) { text_ += s; }
    void end() { text_ += kLineEnd; }

private:
    // Text from the file: as UTF-8 the packet can carry, then escaped.
    void appendFileText(const char* text, size_t length) {
        // Conversion has to come first: in valid UTF-8 the bytes for "&", "<" and ">" never occur
        // inside a longer sequence, so escaping byte by byte cannot split a character.
        const std::string utf8 = dpx::textUtf8(text, length);
        appendEscaped(utf8.data(), utf8.size(), text_);
    }

    std::string& text_;
};

void describeFile(const dpx::HeaderRecord& h, DescriptionWriter& w) {
    w.line("Kestrix File Description");
    w.empty();
    w.code("Byte Order: ", h.getMagic() == dpx::kMagicMachine ? "Little Endian" : "Big Endian");
    w.text("Version: ", h.getVersion());
    w.unsignedValue("File Size: ", h.getFileSize());
    w.append("Ditto Key: ");
    w.appendUnsigned(h.getDittoKey());
    w.append(h.getDittoKey() != 0 ? " (new frame)" : " (same as previous frame)");
    w.end();
    w.unsignedValue("Generic Size: ", h.getGenericSize());
    w.unsignedValue("Industry Size: ", h.getIndustrySize());
    w.unsignedValue("User Size: ", h.getUserSize());
    w.text("File Name: ", h.getFileName());
    w.text("Creation Date: ", h.getCreationDate());
    w.text("Creator: ", h.getCreator());
    w.text("Project: ", h.getProject());
    w.text("Copyright: ", h.getCopyright());
    // Eight hexadecimal digits and the zero are the most a 32-bit key needs.
    char key[16];
    std::snprintf(key, sizeof key, "%x", static_cast<unsigned>(h.getEncryptKey()));
    w.append("Encrypt Key: 0x");
    w.append(key);
    // The undefined value is still printed as a number; the note only follows it.
    if (h.getEncryptKey() == dpx::kUndefinedU32) w.append(" (unencrypted)");
    w.end();
    w.empty();
}

void describeImage(const dpx::HeaderRecord& h, DescriptionWriter& w) {
    w.unsignedValue("Width: ", h.imageWidth());
    w.unsignedValue("Height: ", h.imageHeight());
    w.code("Image Orientation: ", dpx::orientationText(h.getImageOrientation()));
    // Printed as stored, even when the number is larger than the count of element blocks that
    // appendFileDescription goes on to write.
    w.unsignedValue("Number of Elements: ", h.getNumberOfElements());
    w.unsignedValue("Pixels Per Line: ", h.getPixelsPerLine());
    w.unsignedValue("Lines Per Element: ", h.getLinesPerElement());
    w.empty();
}

void describeSource(const dpx::HeaderRecord& h, DescriptionWriter& w) {
    w.pair("Offset: ", h.getXOffset(), h.getYOffset());
    w.pair("Center: ", h.getXCenter(), h.getYCenter());
    w.pair("Original Size: ", h.getXOriginalSize(), h.getYOriginalSize());
    w.text("Source Image File Name: ", h.getSourceImageFileName());
    w.text("Source Date: ", h.getSourceDate());
    w.text("Input Device: ", h.getInputDevice());
    w.text("Input Device Serial Number: ", h.getInputDeviceSerialNumber());
    w.append("Border: [");
    for (int i = 0; i < 4; ++i) {
        // The separator goes before each value but the first, which gives "[1, 2, 3, 4]" with no
        // trailing comma.
        if (i > 0) w.append(", ");
        w.appendUnsigned(h.getBorder(i));
    }
    w.append("]");
    w.end();
    w.append("Pixel Aspect Ratio: ");
    // The two terms are printed side by side and not divided, so a second term of zero needs no
    // special case.
    w.appendUnsigned(h.getPixelAspectRatio(0));
    w.append(" / ");
    w.appendUnsigned(h.getPixelAspectRatio(1));
    w.end();
    w.pair("Scanned Size: ", h.getXScannedSize(), h.getYScannedSize());
    w.empty();
}

void describeFilmAndTelevision(const dpx::HeaderRecord& h, DescriptionWriter& w) {
    // No length comes back with the text, so filmEdgeCodeText has to leave its terminating zero
    // within these 17 bytes.
    char edge[17];
    h.filmEdgeCodeText(edge);
    w.escapedCText("Film Edge Code: ", edge);
    w.text("Format: ", h.getFormat());
    w.unsignedValue("Frame Position: ", h.getFramePosition());
    w.unsignedValue("Sequence Length: ", h.getSequenceLength());
    w.unsignedValue("Held Count: ", h.getHeldCount());
    w.real("Frame Rate: ", h.getFrameRate());
    w.real("Shutter Angle: ", h.getShutterAngle());
    w.text("Frame ID: ", h.getFrameId());
    w.text("Slate Info: ", h.getSlateInfo());
    // Room for eleven characters and the zero, the length of a text such as "01:02:03:04".
    char timeCode[12];
    h.timeCodeText(timeCode);
    w.escapedCText("Time Code: ", timeCode);
    char userBits[12];
    h.userBitsText(userBits);
    w.escapedCText("User Bits: ", userBits);
    // Only the value 1 counts as interlaced; anything else, an undefined field included, prints
    // "No".
    w.code("Interlaced: ", h.getInterlaced() == 1 ? "Yes" : "No");
    w.unsignedValue("Field Number: ", h.getFieldNumber());
    w.code("Signal: ", dpx::videoSignalText(h.getVideoSignal()));
    w.real("Horizontal Sample Rate: ", h.getHorizontalSampleRate());
    w.real("Vertical Sample Rate: ", h.getVerticalSampleRate());
    w.real("Temporal Frame Rate: ", h.getTemporalFrameRate());
    w.real("Time Offset: ", h.getTimeOffset());
    w.real("Gamma: ", h.getGamma());
    w.real("Black Level: ", h.getBlackLevel());
    w.real("Black Gain: ", h.getBlackGain());
    w.real("Break Point: ", h.getBreakPoint());
    w.real("White Level: ", h.getWhiteLevel());
    w.real("Integration Times: ", h.getIntegrationTimes());
}

void describeElement(const dpx::HeaderRecord& h, int i, DescriptionWriter& w) {
    w.empty();
    w.empty();
    w.append("=Element ");
    // The index counts from zero but the heading from one: index 0 is titled "=Element 1=".
    w.appendUnsigned(static_cast<uint32_t>(i + 1));
    w.append("=");
    w.end();
    // Unlike the interlaced field, any value other than zero prints "Yes" here.
    w.code("Signed: ", h.getDataSign(i) != 0 ? "Yes" : "No");
    w.unsignedValue("Low Data: ", h.getLowData(i));
    w.real("Low Quantity: ", h.getLowQuantity(i));
    w.unsignedValue("High Data: ", h.getHighData(i));
    w.real("High Quantity: ", h.getHighQuantity(i));
    w.code("Descriptor: ", dpx::descriptorText(h.getDescriptor(i)));
    w.code("Transfer: ", dpx::transferText(h.getTransfer(i)));
    // Transfer and colorimetric codes are both named through transferText, so a change to that
    // list alters both lines.
    w.code("Colorimetric: ", dpx::transferText(h.getColorimetric(i)));
    w.unsignedValue("Bit Depth: ", h.getBitDepth(i));
    w.code("Packing: ", dpx::packingText(h.getPacking(i)));
    w.code("Encoding: ", dpx::encodingText(h.getEncoding(i)));
    w.unsignedValue("Data Offset: ", h.getDataOffset(i));
    w.unsignedValue("End of Line Padding: ", h.endOfLinePaddingBytes(i));
    w.unsignedValue("End of Image Padding: ", h.endOfImagePaddingBytes(i));
    w.text("Description: ", h.getDescription(i));
}

}  // namespace

// Works on a counted length, so the text needs no terminating zero. Quotes pass unchanged, which
// suits element content but not attribute values. The text must not point into `out`, whose
// storage may move as it grows.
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
    const int count = header.getNumberOfElements();
    // The stored count comes from the file and may exceed the element slots a header has, so it is
    // capped before it serves as an index. A count of zero writes no element block.
    const int blocks = count < dpx::kMaxElements ? count : dpx::kMaxElements;
    for (int i = 0; i < blocks; ++i) describeElement(header, i, w);
    out += text;
}

}  // namespace kestrix
