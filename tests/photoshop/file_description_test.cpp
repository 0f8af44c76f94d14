// The file description text and the metadata packet built from headers in code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dpx/header_record.h"
#include "photoshop/file_description.h"
#include "photoshop/metadata_packet.h"
#include "tests/photoshop/xml_check.h"

namespace {

// The character reference for a line feed. It ends each line of the description in place of a raw
// line feed.
const std::string kSep = "&#xA;";

std::string describe(const dpx::HeaderRecord& h) {
    std::string text;
    kestrix::appendFileDescription(h, text);
    return text;
}

// Splits at each separator and keeps empty lines, so positions in the result match positions in
// the description. Text after the last separator is not returned but fails the expectation, as
// every line, the last included, must end with one.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t next; (next = text.find(kSep, at)) != std::string::npos; at = next + kSep.size())
        lines.push_back(text.substr(at, next - at));
    EXPECT_EQ(at, text.size()) << "text does not end with the separator";
    return lines;
}

// The array size is deduced from the field. Longer text is cut to fit, and text that fills the
// field leaves no terminator, as the header format allows. Clearing first keeps earlier bytes from
// showing after a shorter text.
template <size_t N>
void setText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// A header with a known value in every field; one RGB element.
dpx::HeaderRecord knownHeader() {
    dpx::HeaderRecord h;
    h.magic = dpx::kMagicSwapped;  // read from an "SDPX" file
    h.imageOffset = 2048;
    h.fileSize = 1234567;
    h.dittoKey = 0;
    setText(h.fileName, "shot_010.0001.dpx");
    setText(h.creationDate, "2026:12:22:06:00:00PST");
    setText(h.creator, "Scanner <A&B>");
    setText(h.project, "Big & Small");
    setText(h.copyright, "(c) Studio");
    h.encryptKey = 0x00ABC123;
    // A transposed orientation: the golden text must show width 1080 and height 1920, while pixels
    // per line stays 1920 and lines per element 1080.
    h.imageOrientation = 4;
    h.numberOfElements = 1;
    h.pixelsPerLine = 1920;
    h.linesPerElement = 1080;
    dpx::ElementRecord& e = h.elements[0];
    e.dataSign = 0;
    e.lowData = 0;
    e.lowQuantity = 0.0f;
    e.highData = 1023;
    e.highQuantity = 2.047f;
    e.descriptor = 50;
    e.transfer = 1;
    e.colorimetric = 6;
    e.bitDepth = 10;
    e.packing = 1;
    e.encoding = 0;
    e.dataOffset = 2048;
    // The undefined value, which the description prints as 0. The padding below is defined and
    // prints as it is.
    e.endOfLinePadding = 0xFFFFFFFF;
    e.endOfImagePadding = 12;
    setText(e.description, "plate");
    h.xOffset = 1;
    h.yOffset = 2;
    h.xCenter = 960.5f;
    h.yCenter = 540.0f;
    h.xOriginalSize = 4096;
    h.yOriginalSize = 3112;
    setText(h.sourceImageFileName, "source.dpx");
    setText(h.sourceDate, "2026:01:02:03:04:05UTC");
    setText(h.inputDevice, "ArriScan");
    setText(h.inputDeviceSerialNumber, "SN-42");
    h.border[0] = 0;
    h.border[1] = 1;
    h.border[2] = 2;
    h.border[3] = 3;
    h.pixelAspectRatio[0] = 1;
    h.pixelAspectRatio[1] = 2;
    h.xScannedSize = 24.0f;
    h.yScannedSize = 18.5f;
    // These five pieces are copied without a terminator and are printed joined, with nothing
    // between them: KD, 53, 01, 123456 and 7890 give KD53011234567890.
    std::memcpy(h.filmManufacturerId, "KD", 2);
    std::memcpy(h.filmType, "53", 2);
    std::memcpy(h.perfsOffset, "01", 2);
    std::memcpy(h.prefix, "123456", 6);
    std::memcpy(h.count, "7890", 4);
    setText(h.format, "Academy");
    h.framePosition = 86400;
    h.sequenceLength = 100;
    h.heldCount = 1;
    h.frameRate = 23.976f;
    h.shutterAngle = 180.0f;
    setText(h.frameId, "F1");
    setText(h.slateInfo, "Slate");
    // Time code and user bits print as four hexadecimal byte pairs, highest byte first, so
    // 0x01020304 reads 01:02:03:04.
    h.timeCode = 0x01020304;
    h.userBits = 0x1A2B3C4D;
    h.interlaced = 1;
    h.fieldNumber = 2;
    h.videoSignal = 153;
    h.horizontalSampleRate = 74250000.0f;
    h.verticalSampleRate = 0.5f;
    h.temporalFrameRate = 24.0f;
    h.timeOffset = 0.25f;
    h.gamma = 2.2f;
    h.blackLevel = 95.0f;
    h.blackGain = 0.6f;
    h.breakPoint = 685.0f;
    h.whiteLevel = 685.0f;
    h.integrationTimes = 0.02f;
    return h;
}

TEST(FileDescription, GoldenTextOfAKnownHeader) {
    const std::vector<std::string> golden = {
        "Kestrix File Description",
        "",
        "Byte Order: Big Endian",
        "Version: V2.0",
        "File Size: 1234567",
        "Ditto Key: 0 (same as previous frame)",
        "Generic Size: 1664",
        "Industry Size: 384",
        "User Size: 0",
        "File Name: shot_010.0001.dpx",
        "Creation Date: 2026:12:22:06:00:00PST",
        "Creator: Scanner &lt;A&amp;B&gt;",
        "Project: Big &amp; Small",
        "Copyright: (c) Studio",
        "Encrypt Key: 0xabc123",
        "",
        "Width: 1080",
        "Height: 1920",
        "Image Orientation: Top to Bottom, Left to Right",
        "Number of Elements: 1",
        "Pixels Per Line: 1920",
        "Lines Per Element: 1080",
        "",
        "Offset: [1, 2]",
        "Center: [960.5, 540]",
        "Original Size: [4096, 3112]",
        "Source Image File Name: source.dpx",
        "Source Date: 2026:01:02:03:04:05UTC",
        "Input Device: ArriScan",
        "Input Device Serial Number: SN-42",
        "Border: [0, 1, 2, 3]",
        "Pixel Aspect Ratio: 1 / 2",
        "Scanned Size: [24, 18.5]",
        "",
        "Film Edge Code: KD53011234567890",
        "Format: Academy",
        "Frame Position: 86400",
        "Sequence Length: 100",
        "Held Count: 1",
        "Frame Rate: 23.976",
        "Shutter Angle: 180",
        "Frame ID: F1",
        "Slate Info: Slate",
        "Time Code: 01:02:03:04",
        "User Bits: 1A:2B:3C:4D",
        "Interlaced: Yes",
        "Field Number: 2",
        "Signal: YCbCr 1125-line, 2:1 interlace, 16:9 aspect ratio (SMPTE 240M)\t",
        "Horizontal Sample Rate: 7.425e+07",
        "Vertical Sample Rate: 0.5",
        "Temporal Frame Rate: 24",
        "Time Offset: 0.25",
        "Gamma: 2.2",
        "Black Level: 95",
        "Black Gain: 0.6",
        "Break Point: 685",
        "White Level: 685",
        "Integration Times: 0.02",
        "",
        "",
        "=Element 1=",
        "Signed: No",
        "Low Data: 0",
        "Low Quantity: 0",
        "High Data: 1023",
        "High Quantity: 2.047",
        "Descriptor: R, G, B",
        "Transfer: Printing density",
        "Colorimetric: ITU-R 709-4",
        "Bit Depth: 10",
        "Packing: Filled to 32-bit words, method A",
        "Encoding: None",
        "Data Offset: 2048",
        "End of Line Padding: 0",
        "End of Image Padding: 12",
        "Description: plate",
    };
    // The separator follows the last line too, so the description ends with one.
    std::string expected;
    for (const std::string& line : golden) expected += line + kSep;
    EXPECT_EQ(describe(knownHeader()), expected);
    // Checks the golden list itself: 58 general lines, two empty ones and 16 for the element. The
    // other tests build their positions on these numbers.
    EXPECT_EQ(linesOf(expected).size(), 58u + 2u + 16u);
}

TEST(FileDescription, AppendsToTheCallersText) {
    std::string text = "before:";
    kestrix::appendFileDescription(knownHeader(), text);
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // caller's text is kept and that nothing comes between it and the title.
    EXPECT_EQ(text.rfind("before:Kestrix File Description&#xA;", 0), 0u);
}

// A freshly built header goes through the same printing as a real one. Undefined integers appear
// as their largest value, undefined codes get a fallback name, and nothing is left out, so line
// positions do not move.
TEST(FileDescription, ResetHeaderPrintsUndefinedValues) {
    dpx::HeaderRecord h;  // little-endian magic, every field undefined
    const std::vector<std::string> lines = linesOf(describe(h));
    // 65535 elements gives eight blocks.
    ASSERT_EQ(lines.size(), 58u + 8u * 18u);
    EXPECT_EQ(lines[2], "Byte Order: Little Endian");
    // A fresh header has ditto key 1, unlike most of its numbers, which are at their largest
    // value.
    EXPECT_EQ(lines[5], "Ditto Key: 1 (new frame)");
    EXPECT_EQ(lines[14], "Encrypt Key: 0xffffffff (unencrypted)");
    EXPECT_EQ(lines[16], "Width: 4294967295");
    EXPECT_EQ(lines[18], "Image Orientation: Undefined Orientation");
    EXPECT_EQ(lines[19], "Number of Elements: 65535");
    // Undefined centre coordinates print as nan, while an element's undefined quantity, checked
    // further down, prints as a large number.
    EXPECT_EQ(lines[24], "Center: [nan, nan]");
    EXPECT_EQ(lines[30], "Border: [65535, 65535, 65535, 65535]");
    EXPECT_EQ(lines[34], "Film Edge Code: ");
    EXPECT_EQ(lines[43], "Time Code: FF:FF:FF:FF");
    // Undefined flags do not all read alike: interlace becomes No here, but the element's sign
    // becomes Yes below.
    EXPECT_EQ(lines[45], "Interlaced: No");
    EXPECT_EQ(lines[47], "Signal: Undefined");
    // Index of the first element block. Its two empty lines are at offsets 0 and 1, so the title
    // is at 2 and the description at 17.
    const size_t block = 58;
    EXPECT_EQ(lines[block + 2], "=Element 1=");
    EXPECT_EQ(lines[block + 3], "Signed: Yes");
    // Six significant digits of a value near 4294967296, the float closest to the largest 32-bit
    // integer.
    EXPECT_EQ(lines[block + 5], "Low Quantity: 4.29497e+09");
    EXPECT_EQ(lines[block + 8], "Descriptor: Undefined Descriptor");
    EXPECT_EQ(lines[block + 9], "Transfer: Undefined");
    EXPECT_EQ(lines[block + 12], "Packing: Unknown");
    EXPECT_EQ(lines[block + 13], "Encoding: Other");
    EXPECT_EQ(lines[block + 15], "End of Line Padding: 0");
    EXPECT_EQ(lines[block + 16], "End of Image Padding: 0");
    EXPECT_EQ(lines.back(), "Description: ");
    // The last block has 16 lines after its two empty ones. With 202 lines in all, the title is at
    // 186, which is 58 + 7 x 18 + 2.
    EXPECT_EQ(lines[lines.size() - 16], "=Element 8=");
}

TEST(FileDescription, ElementBlocksFollowTheStoredCount) {
    struct Case {
        uint16_t numberOfElements;
        size_t blocks;
    };
    // A count of 0 leaves just the 58 general lines, and 9 gives the same 202 lines as 8, since a
    // header holds no more than eight elements.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{8, 8}, Case{9, 8}}) {
        dpx::HeaderRecord h;
        h.numberOfElements = c.numberOfElements;
        EXPECT_EQ(linesOf(describe(h)).size(), 58u + 18u * c.blocks) << c.numberOfElements;
    }
}

TEST(FileDescription, DittoKeyAndEncryptKeyForms) {
    struct Case {
        uint32_t ditto;
        const char* dittoLine;
        uint32_t key;
        const char* keyLine;
    };
    // Only a ditto key of 0 means the same frame; 1 and the undefined value both mean a new one.
    // The encrypt key is printed in lower-case hexadecimal without leading zeros, and only the
    // undefined value is marked as unencrypted.
    const Case cases[] = {
        {0, "Ditto Key: 0 (same as previous frame)", 0, "Encrypt Key: 0x0"},
        {1, "Ditto Key: 1 (new frame)", 0xDEADBEEF, "Encrypt Key: 0xdeadbeef"},
        {0xFFFFFFFF, "Ditto Key: 4294967295 (new frame)", 0xFFFFFFFF,
         "Encrypt Key: 0xffffffff (unencrypted)"},
    };
    for (const Case& c : cases) {
        dpx::HeaderRecord h;
        h.numberOfElements = 0;
        h.dittoKey = c.ditto;
        h.encryptKey = c.key;
        const std::vector<std::string> lines = linesOf(describe(h));
        EXPECT_EQ(lines[5], c.dittoLine);
        EXPECT_EQ(lines[14], c.keyLine);
    }
}

TEST(FileDescription, TextFieldsAreBoundedAndEscapedInOrder) {
    dpx::HeaderRecord h;
    h.numberOfElements = 0;
    // Both names fill their 100 bytes, so printing must stop at the field's size. Looking for a
    // zero byte instead would run on into the next field.
    std::memset(h.fileName, 'f', sizeof h.fileName);  // full, no terminator
    std::memset(h.creator, 'c', sizeof h.creator);    // full, followed by project
    // Already contains something that looks like an escape. Its ampersand must become &amp;amp;
    // like any other, and the ampersands added for the angle brackets must not be escaped again,
    // which is why the ampersand has to be handled first.
    setText(h.project, "&lt; a<b>c & d");
    const std::vector<std::string> lines = linesOf(describe(h));
    EXPECT_EQ(lines[9], "File Name: " + std::string(100, 'f'));
    EXPECT_EQ(lines[11], "Creator: " + std::string(100, 'c'));
    EXPECT_EQ(lines[12], "Project: &amp;lt; a&lt;b&gt;c &amp; d");
}

TEST(FileDescription, TransposedOrientationExchangesWidthAndHeight) {
    dpx::HeaderRecord h;
    h.numberOfElements = 0;
    h.pixelsPerLine = 1080;
    h.linesPerElement = 1920;
    // The stored sizes stay the same and only the orientation changes. 0 keeps 1080 by 1920, and 4
    // exchanges them.
    for (uint16_t orientation : {0, 4}) {
        h.imageOrientation = orientation;
        const std::vector<std::string> lines = linesOf(describe(h));
        EXPECT_EQ(lines[16], orientation == 4 ? "Width: 1920" : "Width: 1080");
        EXPECT_EQ(lines[17], orientation == 4 ? "Height: 1080" : "Height: 1920");
    }
}

// Each block shows its own element, numbered from 1.
TEST(FileDescription, SecondBlockDescribesTheSecondElement) {
    dpx::HeaderRecord h = knownHeader();
    h.numberOfElements = 2;
    // Each value that is set differs from the first element's, so a block that read the wrong
    // element would show up in the comparison.
    dpx::ElementRecord& e = h.elements[1];
    e.dataSign = 1;
    e.lowData = 64;
    e.lowQuantity = 0.125f;
    e.highData = 940;
    e.highQuantity = 1.5f;
    e.descriptor = 4;
    e.transfer = 3;
    e.colorimetric = 255;
    e.bitDepth = 16;
    // A code without a name, which must print as Unknown.
    e.packing = 7;
    e.encoding = 1;
    e.dataOffset = 99999;
    e.endOfLinePadding = 8;
    // Undefined, so it prints as 0, while the line padding of 8 above prints as it is.
    e.endOfImagePadding = 0xFFFFFFFF;
    setText(e.description, "matte <2>");
    const std::vector<std::string> lines = linesOf(describe(h));
    ASSERT_EQ(lines.size(), 58u + 2u * 18u);
    // Skips the 58 general lines and the 18 of the first block, leaving exactly the second one.
    const std::vector<std::string> second(lines.begin() + 58 + 18, lines.end());
    const std::vector<std::string> expected = {
        "",
        "",
        "=Element 2=",
        "Signed: Yes",
        "Low Data: 64",
        "Low Quantity: 0.125",
        "High Data: 940",
        "High Quantity: 1.5",
        "Descriptor: Alpha",
        "Transfer: Logarithmic",
        "Colorimetric: Undefined",
        "Bit Depth: 16",
        "Packing: Unknown",
        "Encoding: RLE",
        "Data Offset: 99999",
        "End of Line Padding: 8",
        "End of Image Padding: 0",
        "Description: matte &lt;2&gt;",
    };
    EXPECT_EQ(second, expected);
    // The first block must still describe the first element after a second one has been added.
    EXPECT_EQ(lines[58 + 2], "=Element 1=");
    EXPECT_EQ(lines[58 + 8], "Descriptor: R, G, B");
}

// The film edge code is taken from the file like a text field and escaped.
TEST(FileDescription, FilmEdgeCodeIsEscaped) {
    dpx::HeaderRecord h;
    h.numberOfElements = 0;
    std::memcpy(h.filmManufacturerId, "A&", 2);
    std::memcpy(h.filmType, "<B", 2);
    std::memcpy(h.perfsOffset, ">C", 2);
    std::memcpy(h.prefix, "123456", 6);
    // The literal holds 7, 8, a written zero and its own terminator, which makes the four bytes
    // copied. The zeros end the text, so the line closes with 12345678.
    std::memcpy(h.count, "78\0", 4);
    const std::vector<std::string> lines = linesOf(describe(h));
    // The special characters sit on both sides of the joints between the pieces, and each is
    // escaped once.
    EXPECT_EQ(lines[34], "Film Edge Code: A&amp;&lt;B&gt;C12345678");
}

TEST(FileDescription, NoLineFeedAnywhere) {
    // Raw line feeds would be lost among those of the packet, so lines may be parted by the
    // character reference alone.
    EXPECT_EQ(describe(knownHeader()).find('\n'), std::string::npos);
}

// The packet.

TEST(MetadataPacket, PiecesInOrder) {
    const dpx::HeaderRecord h = knownHeader();
    const std::string packet = kestrix::buildMetadataPacket(h);
    // The text around the description is written out in full, so a change of a namespace, an
    // attribute or a line break fails the test. The three bytes in the begin attribute are the
    // UTF-8 byte order mark.
    const std::string head =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"3.1.1-112\">\n"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "<dc:format>image/x-dpx</dc:format>\n"
        "<dc:description>\n"
        "<rdf:Alt>\n"
        "<rdf:li xml:lang=\"x-default\">";
    const std::string tail =
        "</rdf:li>\n"
        "</rdf:Alt>\n"
        "</dc:description>\n"
        "</rdf:Description>\n"
        "</rdf:RDF>\n"
        "</x:xmpmeta>\n";
    // The packet must carry the description exactly as the other function appends it, with no
    // second round of escaping.
    EXPECT_EQ(packet, head + describe(h) + tail);
    // 17 characters of markup and the three bytes of the mark make 20. The explicit length takes
    // exactly these bytes.
    EXPECT_EQ(packet.substr(0, 20), std::string("<?xpacket begin=\"\xEF\xBB\xBF", 20));
    EXPECT_EQ(packet.back(), '\n');
    // Unused bytes of the text fields are zero, and none of them may reach the packet.
    EXPECT_EQ(packet.find('\0'), std::string::npos);
}

TEST(MetadataPacket, OneDefaultValueWithoutLineFeeds) {
    const std::string packet = kestrix::buildMetadataPacket(knownHeader());
    const std::string open = "<rdf:li xml:lang=\"x-default\">";
    const size_t first = packet.find(open);
    ASSERT_NE(first, std::string::npos);
    // A second list item would be a second language version; there must be just the default one.
    EXPECT_EQ(packet.find("<rdf:li", first + 1), std::string::npos);
    const size_t start = first + open.size();
    const size_t end = packet.find("</rdf:li>", start);
    ASSERT_NE(end, std::string::npos);
    const std::string value = packet.substr(start, end - start);
    // The packet has line feeds between its tags, so the value is cut out first and checked alone.
    EXPECT_EQ(value.find('\n'), std::string::npos);
    EXPECT_NE(value.find("Project: Big &amp; Small&#xA;"), std::string::npos);
}

// Each text field is UTF-8 when its bytes are, else ISO 8859-1; characters
// XML cannot carry become U+FFFD, and escaping follows the conversion.
TEST(MetadataPacket, TextFieldsAreUtf8EachOnItsOwn) {
    dpx::HeaderRecord h = knownHeader();
    // These bytes are valid UTF-8 and must pass unchanged, while the lone E9 in the project is
    // not, so it is read as ISO 8859-1 and becomes C3 A9.
    setText(h.fileName, "pl\xC3\xA5t_0001.dpx");
    setText(h.project, "Caf\xE9");
    // The control characters 01 and 1B each become U+FFFD, stored as EF BF BD, while the markup
    // around them is escaped as usual.
    setText(h.creator, "<\x01&\x1B[0m>");
    setText(h.copyright, "\xA9 Studio\tB");
    // One bad byte decides for the whole field. C3 A5 would be a single letter, but the stray E9
    // makes all three bytes ISO 8859-1, so they turn into three characters of two bytes each.
    setText(h.elements[0].description, "\xC3\xA5\xE9");  // not UTF-8 as a whole
    // Replaces the first three of the six prefix characters. 7F and 85 are control characters and
    // become U+FFFD, E9 becomes C3 A9, and 456 stays.
    std::memcpy(h.prefix, "\x7F\x85\xE9", 3);
    const std::string packet = kestrix::buildMetadataPacket(h);
    const std::vector<std::string> lines = linesOf(describe(h));
    EXPECT_EQ(lines[9], "File Name: pl\xC3\xA5t_0001.dpx");
    EXPECT_EQ(lines[12], "Project: Caf\xC3\xA9");
    EXPECT_EQ(lines[11], "Creator: &lt;\xEF\xBF\xBD&amp;\xEF\xBF\xBD[0m&gt;");
    // A tab is a control character that XML allows, so it is kept.
    EXPECT_EQ(lines[13], "Copyright: \xC2\xA9 Studio\tB");
    // The literal is split after A9 because a hexadecimal escape would otherwise take in the
    // digits that follow.
    EXPECT_EQ(lines[34], "Film Edge Code: KD5301\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9" "4567890");
    EXPECT_EQ(lines.back(), "Description: \xC3\x83\xC2\xA5\xC3\xA9");
    EXPECT_NE(packet.find("Project: Caf\xC3\xA9&#xA;"), std::string::npos);
}

// The description as an XML parser reads it back: references resolved and
// line ends normalised to line feeds.
std::string asParsed(const std::string& description) {
    std::string text;
    // The index is moved inside the body, by the length of whatever was matched. Resolved text is
    // not looked at again, so &amp;amp;lt; gives &amp;lt; and not a bracket.
    for (size_t i = 0; i < description.size();) {
        bool matched = false;
        for (auto ref : {std::make_pair("&#xA;", '\n'), std::make_pair("&amp;", '&'), std::make_pair("&lt;", '<'),
                         std::make_pair("&gt;", '>')}) {
            if (description.compare(i, std::strlen(ref.first), ref.first) == 0) {
                text += ref.second;
                i += std::strlen(ref.first);
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (description[i] == '\r') {
            text += '\n';
            // A carriage return and line feed together count as one line end, a carriage return
            // alone as one as well. At the last character the comparison sees just one byte, so it
            // fails and the index moves by 1.
            i += description.compare(i, 2, "\r\n") == 0 ? 2 : 1;
            continue;
        }
        text += description[i++];
    }
    return text;
}

// Headers of random bytes, and text fields full of markup, controls and
// broken UTF-8: the packet is well-formed XML and carries the description.
TEST(MetadataPacket, HostileHeadersGiveWellFormedXml) {
    // A fixed seed gives the same headers on every run, so the index in a failure message can be
    // used to find the header again.
    std::mt19937 rng(2026);
    std::vector<dpx::HeaderRecord> headers;
    for (int round = 0; round < 300; ++round) {
        dpx::HeaderRecord h;
        auto* bytes = reinterpret_cast<uint8_t*>(&h);
        // Three bytes in four take any value. The fourth is below 32, which makes control
        // characters and zero bytes far more frequent than chance would.
        for (size_t i = 0; i < sizeof h; ++i) bytes[i] = static_cast<uint8_t>(rng() % 4 ? rng() : rng() % 32);
        // Set after the random fill, so that both byte orders take turns and the element count
        // runs from 0 to 9. A random 16-bit count would almost always be above eight.
        h.magic = round % 2 ? dpx::kMagicMachine : dpx::kMagicSwapped;
        h.numberOfElements = static_cast<uint16_t>(round % 10);
        headers.push_back(h);
    }
    dpx::HeaderRecord markup = knownHeader();
    // Things that mean something to an XML parser: the end of a CDATA section, a comment, an
    // instruction, references to forbidden characters and quotes. All must arrive as plain text.
    setText(markup.fileName, "]]><!-- <?x?> &#0; &#xD800; <![CDATA[ \"'");
    // A byte order mark, the non-characters U+FFFE and U+FFFF, an encoded surrogate and a sequence
    // beyond U+10FFFF. The last two are not valid UTF-8, so the field as a whole is not.
    setText(markup.creator, "\xEF\xBB\xBF\xEF\xBF\xBE\xEF\xBF\xBF\xED\xA0\x80\xF4\x90\x80\x80");
    setText(markup.project, "\x01\x02\x08\x0B\x0C\x1F\x7F\x80\x9F\xFF");
    // Carriage returns, alone and before a line feed, are allowed in XML but change when parsed,
    // which asParsed has to imitate.
    setText(markup.copyright, "a\r\nb\rc\nd\te");
    // Unescaped, this would close the list item early and open a tag of its own.
    setText(markup.slateInfo, "</rdf:li></rdf:Alt><x:y>");
    headers.push_back(markup);
    for (size_t k = 0; k < headers.size(); ++k) {
        const std::string packet = kestrix::buildMetadataPacket(headers[k]);
        const kestrix::test::ParsedXmp parsed = kestrix::test::parseXmp(packet);
        // A packet that does not parse has no description to compare, so the test stops at the
        // first one.
        ASSERT_TRUE(parsed.wellFormed) << "header " << k << ": " << parsed.error;
        EXPECT_EQ(asParsed(describe(headers[k])), parsed.description) << "header " << k;
    }
}

// Every start tag has its end tag, in order: the packet is well-formed.
TEST(MetadataPacket, TagsBalance) {
    const std::string packet = kestrix::buildMetadataPacket(knownHeader());
    // A stack of the names still open. An end tag must match the latest of them.
    std::vector<std::string> open;
    // Looking for brackets is enough here because those in field values are escaped. A tag that
    // closes itself would count as a start tag and stay on the stack.
    for (size_t at = packet.find('<'); at != std::string::npos; at = packet.find('<', at + 1)) {
        const size_t close = packet.find('>', at);
        ASSERT_NE(close, std::string::npos);
        const std::string tag = packet.substr(at + 1, close - at - 1);
        // The packet's opening instruction has no end tag.
        if (tag[0] == '?') continue;
        if (tag[0] == '/') {
            ASSERT_FALSE(open.empty()) << tag;
            EXPECT_EQ(open.back(), tag.substr(1));
            open.pop_back();
        } else {
            // Attributes follow the first space. Without a space the search gives npos, and the
            // whole tag is taken as the name.
            open.push_back(tag.substr(0, tag.find(' ')));
        }
    }
    EXPECT_TRUE(open.empty());
}

}  // namespace
