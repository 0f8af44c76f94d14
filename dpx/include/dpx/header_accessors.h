// Getters and setters for every header field, mixed into HeaderRecord.
//
// Element accessors take an element index 0 to 7; any other index never
// touches the record: setters do nothing, getters return the field's
// undefined value. Text setters copy at most the field's width from a
// terminated text and zero the rest; text getters are bounded by the width.
// No accessor checks a value against the code lists; code setters also
// take the code list's enum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dpx/code_lists.h"
#include "dpx/element_record.h"
#include "dpx/header_undefined.h"
#include "dpx/text_field.h"

namespace dpx {

// Record derives from HeaderAccessors<Record> and holds the fields; this base has no data and
// reaches them by casting itself to Record. Member bodies are compiled only when used, so Record
// may still be incomplete where it names this base. Plain fields are read and written directly,
// element fields go through get() and set(), which check the index, and texts go through the text
// field helpers.
template <class Record>
class HeaderAccessors {
public:
    // File information section.
    uint32_t getMagic() const { return rec().magic; }
    // Changes this field alone; no other field is byte-swapped to match the new value.
    void setMagic(uint32_t v) { rec().magic = v; }
    uint32_t getImageOffset() const { return rec().imageOffset; }
    // Independent of the elements' own data offsets: setting one does not move the other.
    void setImageOffset(uint32_t v) { rec().imageOffset = v; }
    // Returns a string of its own, which stays valid when the field is changed later.
    std::string getVersion() const { return textFieldString(rec().version); }
    // The array itself is passed, not a pointer, so its width is known. In an 8-byte field "V1.0"
    // takes 4 bytes and the other 4 become zero.
    void setVersion(const char* text) { setTextField(rec().version, text); }
    uint32_t getFileSize() const { return rec().fileSize; }
    // Stores the caller's number; it is not worked out from the offsets or the picture size.
    void setFileSize(uint32_t v) { rec().fileSize = v; }
    uint32_t getDittoKey() const { return rec().dittoKey; }
    void setDittoKey(uint32_t v) { rec().dittoKey = v; }
    uint32_t getGenericSize() const { return rec().genericSize; }
    void setGenericSize(uint32_t v) { rec().genericSize = v; }
    uint32_t getIndustrySize() const { return rec().industrySize; }
    void setIndustrySize(uint32_t v) { rec().industrySize = v; }
    uint32_t getUserSize() const { return rec().userSize; }
    // The size fields are not tied together: a new user size leaves the file size and the image
    // offset as they are, so the caller keeps them consistent.
    void setUserSize(uint32_t v) { rec().userSize = v; }
    std::string getFileName() const { return textFieldString(rec().fileName); }
    void setFileName(const char* text) { setTextField(rec().fileName, text); }
    std::string getCreationDate() const { return textFieldString(rec().creationDate); }
    // The text is stored as given; its date format is not checked.
    void setCreationDate(const char* text) { setTextField(rec().creationDate, text); }
    std::string getCreator() const { return textFieldString(rec().creator); }
    // A text that fills all the bytes leaves no room for a terminating zero, so the raw array must
    // not be read as a C string. The getter handles that case.
    void setCreator(const char* text) { setTextField(rec().creator, text); }
    std::string getProject() const { return textFieldString(rec().project); }
    void setProject(const char* text) { setTextField(rec().project, text); }
    std::string getCopyright() const { return textFieldString(rec().copyright); }
    void setCopyright(const char* text) { setTextField(rec().copyright, text); }
    uint32_t getEncryptKey() const { return rec().encryptKey; }
    // Only stores the number; no data is encrypted or decrypted by setting it.
    void setEncryptKey(uint32_t v) { rec().encryptKey = v; }

    // Image information section.
    uint16_t getImageOrientation() const { return rec().imageOrientation; }
    // Changing the orientation does not swap the two sizes below, which describe the lines as
    // stored.
    void setImageOrientation(uint16_t v) { rec().imageOrientation = v; }
    // A scoped enum does not convert to an integer by itself, hence this overload. It forwards to
    // the integer setter, so the field is written in one place; TopToBottomLeftToRight stores 4.
    void setImageOrientation(Orientation v) { setImageOrientation(static_cast<uint16_t>(v)); }
    // The stored count, which a file may set above 8. Element getters called with an index past 7
    // then return undefined values instead of reading beyond the records.
    uint16_t getNumberOfElements() const { return rec().numberOfElements; }
    // Not kept in step with the element records: setting a descriptor does not raise this count.
    void setNumberOfElements(uint16_t v) { rec().numberOfElements = v; }
    uint32_t getPixelsPerLine() const { return rec().pixelsPerLine; }
    // Pixels along a stored line. For orientation codes 4 to 7 a stored line is a column of the
    // picture, so this is then the picture's height.
    void setPixelsPerLine(uint32_t v) { rec().pixelsPerLine = v; }
    uint32_t getLinesPerElement() const { return rec().linesPerElement; }
    void setLinesPerElement(uint32_t v) { rec().linesPerElement = v; }

    // Element records.
    uint32_t getDataSign(int i) const { return get(i, &ElementRecord::dataSign, kUndefinedU32); }
    void setDataSign(int i, uint32_t v) { set(i, &ElementRecord::dataSign, v); }
    uint32_t getLowData(int i) const { return get(i, &ElementRecord::lowData, kUndefinedU32); }
    void setLowData(int i, uint32_t v) { set(i, &ElementRecord::lowData, v); }
    float getLowQuantity(int i) const { return get(i, &ElementRecord::lowQuantity, kUndefinedQuantity); }
    // Quantity and data code are separate fields; setting one does not rescale the other.
    void setLowQuantity(int i, float v) { set(i, &ElementRecord::lowQuantity, v); }
    uint32_t getHighData(int i) const { return get(i, &ElementRecord::highData, kUndefinedU32); }
    void setHighData(int i, uint32_t v) { set(i, &ElementRecord::highData, v); }
    float getHighQuantity(int i) const { return get(i, &ElementRecord::highQuantity, kUndefinedQuantity); }
    void setHighQuantity(int i, float v) { set(i, &ElementRecord::highQuantity, v); }
    uint8_t getDescriptor(int i) const { return get(i, &ElementRecord::descriptor, kUndefinedU8); }
    void setDescriptor(int i, uint8_t v) { set(i, &ElementRecord::descriptor, v); }
    // Descriptor::RGB stores 50. The bit depth, the packing and the element count stay as they
    // were.
    void setDescriptor(int i, Descriptor v) { setDescriptor(i, static_cast<uint8_t>(v)); }
    uint8_t getTransfer(int i) const { return get(i, &ElementRecord::transfer, kUndefinedU8); }
    void setTransfer(int i, uint8_t v) { set(i, &ElementRecord::transfer, v); }
    // Sets the transfer code only; colorimetric shares the code list but is a field of its own and
    // has to be set separately.
    void setTransfer(int i, TransferCode v) { setTransfer(i, static_cast<uint8_t>(v)); }
    uint8_t getColorimetric(int i) const { return get(i, &ElementRecord::colorimetric, kUndefinedU8); }
    void setColorimetric(int i, uint8_t v) { set(i, &ElementRecord::colorimetric, v); }
    void setColorimetric(int i, TransferCode v) { setColorimetric(i, static_cast<uint8_t>(v)); }
    uint8_t getBitDepth(int i) const { return get(i, &ElementRecord::bitDepth, kUndefinedU8); }
    // Not compared with the packing or the high data code, so a change of depth usually calls for
    // setting those too.
    void setBitDepth(int i, uint8_t v) { set(i, &ElementRecord::bitDepth, v); }
    uint16_t getPacking(int i) const { return get(i, &ElementRecord::packing, kUndefinedU16); }
    void setPacking(int i, uint16_t v) { set(i, &ElementRecord::packing, v); }
    // PackingCode::FilledMethodA stores 1.
    void setPacking(int i, PackingCode v) { setPacking(i, static_cast<uint16_t>(v)); }
    // Returns the field as it stands. A record filled from a file can hold values other than 0 and
    // 1, because only the setter reduces them.
    uint16_t getEncoding(int i) const { return get(i, &ElementRecord::encoding, kUndefinedU16); }
    // Stores 1 for any nonzero value.
    void setEncoding(int i, uint16_t v) { set(i, &ElementRecord::encoding, uint16_t(v ? 1 : 0)); }
    // Passes through the integer setter and so through its reduction to 0 or 1.
    void setEncoding(int i, EncodingCode v) { setEncoding(i, static_cast<uint16_t>(v)); }
    uint32_t getDataOffset(int i) const { return get(i, &ElementRecord::dataOffset, kUndefinedU32); }
    void setDataOffset(int i, uint32_t v) { set(i, &ElementRecord::dataOffset, v); }
    // An undefined padding comes back as the undefined value, not as 0 bytes, so test for it
    // before adding the result to an offset.
    uint32_t getEndOfLinePadding(int i) const {
        return get(i, &ElementRecord::endOfLinePadding, kUndefinedU32);
    }
    void setEndOfLinePadding(int i, uint32_t v) { set(i, &ElementRecord::endOfLinePadding, v); }
    // As with the line padding, the raw field is returned and an undefined value is not turned
    // into 0.
    uint32_t getEndOfImagePadding(int i) const {
        return get(i, &ElementRecord::endOfImagePadding, kUndefinedU32);
    }
    void setEndOfImagePadding(int i, uint32_t v) { set(i, &ElementRecord::endOfImagePadding, v); }
    // Checks the index itself because get() returns its field by value, which an array cannot be.
    // A bad index gives an empty string, the same result as a blank description.
    std::string getDescription(int i) const {
        return validElement(i) ? textFieldString(rec().elements[i].description) : std::string();
    }
    // The check comes first, as forming the array reference for a bad index would already reach
    // outside the records.
    void setDescription(int i, const char* text) {
        if (validElement(i)) setTextField(rec().elements[i].description, text);
    }

    // Image source section. `which`: border 0 left, 1 right, 2 top, 3 bottom;
    // pixel aspect ratio 0 horizontal, 1 vertical. Other values as for elements.
    uint32_t getXOffset() const { return rec().xOffset; }
    void setXOffset(uint32_t v) { rec().xOffset = v; }
    uint32_t getYOffset() const { return rec().yOffset; }
    void setYOffset(uint32_t v) { rec().yOffset = v; }
    float getXCenter() const { return rec().xCenter; }
    void setXCenter(float v) { rec().xCenter = v; }
    float getYCenter() const { return rec().yCenter; }
    void setYCenter(float v) { rec().yCenter = v; }
    uint32_t getXOriginalSize() const { return rec().xOriginalSize; }
    void setXOriginalSize(uint32_t v) { rec().xOriginalSize = v; }
    uint32_t getYOriginalSize() const { return rec().yOriginalSize; }
    void setYOriginalSize(uint32_t v) { rec().yOriginalSize = v; }
    std::string getSourceImageFileName() const { return textFieldString(rec().sourceImageFileName); }
    void setSourceImageFileName(const char* text) { setTextField(rec().sourceImageFileName, text); }
    std::string getSourceDate() const { return textFieldString(rec().sourceDate); }
    void setSourceDate(const char* text) { setTextField(rec().sourceDate, text); }
    std::string getInputDevice() const { return textFieldString(rec().inputDevice); }
    void setInputDevice(const char* text) { setTextField(rec().inputDevice, text); }
    std::string getInputDeviceSerialNumber() const { return textFieldString(rec().inputDeviceSerialNumber); }
    void setInputDeviceSerialNumber(const char* text) { setTextField(rec().inputDeviceSerialNumber, text); }
    // Valid positions are 0 to 3, so getBorder(4) and getBorder(-1) both return the undefined
    // value.
    uint16_t getBorder(int which) const { return inRange(which, 4) ? rec().border[which] : kUndefinedU16; }
    void setBorder(int which, uint16_t v) {
        if (inRange(which, 4)) rec().border[which] = v;
    }
    // The ratio is kept as two whole numbers and is not divided here; a caller that divides must
    // rule out a zero or undefined vertical part.
    uint32_t getPixelAspectRatio(int which) const {
        return inRange(which, 2) ? rec().pixelAspectRatio[which] : kUndefinedU32;
    }
    void setPixelAspectRatio(int which, uint32_t v) {
        if (inRange(which, 2)) rec().pixelAspectRatio[which] = v;
    }
    float getXScannedSize() const { return rec().xScannedSize; }
    void setXScannedSize(float v) { rec().xScannedSize = v; }
    float getYScannedSize() const { return rec().yScannedSize; }
    void setYScannedSize(float v) { rec().yScannedSize = v; }

    // Film section.
    std::string getFilmManufacturerId() const { return textFieldString(rec().filmManufacturerId); }
    // The field has two bytes: "123" is stored as "12", and a two-character text leaves no
    // terminator.
    void setFilmManufacturerId(const char* text) { setTextField(rec().filmManufacturerId, text); }
    std::string getFilmType() const { return textFieldString(rec().filmType); }
    void setFilmType(const char* text) { setTextField(rec().filmType, text); }
    std::string getPerfsOffset() const { return textFieldString(rec().perfsOffset); }
    void setPerfsOffset(const char* text) { setTextField(rec().perfsOffset, text); }
    std::string getPrefix() const { return textFieldString(rec().prefix); }
    void setPrefix(const char* text) { setTextField(rec().prefix, text); }
    std::string getCount() const { return textFieldString(rec().count); }
    // Four characters of text, not a number: "12" and "0012" are stored differently.
    void setCount(const char* text) { setTextField(rec().count, text); }
    std::string getFormat() const { return textFieldString(rec().format); }
    void setFormat(const char* text) { setTextField(rec().format, text); }
    uint32_t getFramePosition() const { return rec().framePosition; }
    // Not checked against the sequence length.
    void setFramePosition(uint32_t v) { rec().framePosition = v; }
    uint32_t getSequenceLength() const { return rec().sequenceLength; }
    void setSequenceLength(uint32_t v) { rec().sequenceLength = v; }
    uint32_t getHeldCount() const { return rec().heldCount; }
    void setHeldCount(uint32_t v) { rec().heldCount = v; }
    float getFrameRate() const { return rec().frameRate; }
    // Separate from the television section's temporal frame rate; setting one leaves the other
    // unchanged.
    void setFrameRate(float v) { rec().frameRate = v; }
    float getShutterAngle() const { return rec().shutterAngle; }
    void setShutterAngle(float v) { rec().shutterAngle = v; }
    std::string getFrameId() const { return textFieldString(rec().frameId); }
    void setFrameId(const char* text) { setTextField(rec().frameId, text); }
    std::string getSlateInfo() const { return textFieldString(rec().slateInfo); }
    void setSlateInfo(const char* text) { setTextField(rec().slateInfo, text); }

    // Television section.
    uint32_t getTimeCode() const { return rec().timeCode; }
    // Takes the 32-bit field value as it is; no time text is parsed and no digits are checked.
    void setTimeCode(uint32_t v) { rec().timeCode = v; }
    uint32_t getUserBits() const { return rec().userBits; }
    void setUserBits(uint32_t v) { rec().userBits = v; }
    uint8_t getInterlaced() const { return rec().interlaced; }
    // Keeps the byte as given: 2 stays 2, unlike in setEncoding.
    void setInterlaced(uint8_t v) { rec().interlaced = v; }
    uint8_t getFieldNumber() const { return rec().fieldNumber; }
    void setFieldNumber(uint8_t v) { rec().fieldNumber = v; }
    uint8_t getVideoSignal() const { return rec().videoSignal; }
    void setVideoSignal(uint8_t v) { rec().videoSignal = v; }
    // Stores the enum's number, for example 2 for VideoSignal::Pal.
    void setVideoSignal(VideoSignal v) { setVideoSignal(static_cast<uint8_t>(v)); }
    // The single byte after the video signal in the television section, unrelated to the elements'
    // line and image paddings.
    uint8_t getPadding() const { return rec().padding; }
    void setPadding(uint8_t v) { rec().padding = v; }
    float getHorizontalSampleRate() const { return rec().horizontalSampleRate; }
    void setHorizontalSampleRate(float v) { rec().horizontalSampleRate = v; }
    float getVerticalSampleRate() const { return rec().verticalSampleRate; }
    void setVerticalSampleRate(float v) { rec().verticalSampleRate = v; }
    float getTemporalFrameRate() const { return rec().temporalFrameRate; }
    void setTemporalFrameRate(float v) { rec().temporalFrameRate = v; }
    float getTimeOffset() const { return rec().timeOffset; }
    void setTimeOffset(float v) { rec().timeOffset = v; }
    float getGamma() const { return rec().gamma; }
    // A stored description only; no sample values are changed by it.
    void setGamma(float v) { rec().gamma = v; }
    float getBlackLevel() const { return rec().blackLevel; }
    void setBlackLevel(float v) { rec().blackLevel = v; }
    float getBlackGain() const { return rec().blackGain; }
    void setBlackGain(float v) { rec().blackGain = v; }
    float getBreakPoint() const { return rec().breakPoint; }
    void setBreakPoint(float v) { rec().breakPoint = v; }
    float getWhiteLevel() const { return rec().whiteLevel; }
    void setWhiteLevel(float v) { rec().whiteLevel = v; }
    float getIntegrationTimes() const { return rec().integrationTimes; }
    void setIntegrationTimes(float v) { rec().integrationTimes = v; }

protected:
    // The index is signed, so the lower bound needs its own test: -1 would otherwise address
    // memory before the array. The upper bound is excluded, so with n = 4 the last valid index is
    // 3.
    static bool inRange(int i, int n) { return i >= 0 && i < n; }
    // Shared by get(), set() and the description accessors, so the limit on elements is applied in
    // one place.
    static bool validElement(int i) { return inRange(i, kMaxElements); }

private:
    // The cast is unchecked and is valid only because the object really is a Record. A class that
    // passes some other type as Record would cause undefined behaviour.
    const Record& rec() const { return static_cast<const Record&>(*this); }
    // The writable counterpart, chosen in the setters because they are not const.
    Record& rec() { return static_cast<Record&>(*this); }

    // Reads one element field chosen by a member pointer, so a single index check serves every
    // numeric getter. T is deduced from both the field and the undefined value, so their types
    // must match exactly; a 16-bit field with a 32-bit constant does not compile.
    template <class T>
    T get(int i, T ElementRecord::*field, T undefined) const {
        // The index is tested before the array is touched; a bad one yields `undefined`.
        return validElement(i) ? rec().elements[i].*field : undefined;
    }
    // The writing counterpart of get(). T is deduced from the field and from the value, which is
    // why setEncoding casts its result to uint16_t: a plain int would conflict with the field's
    // type.
    template <class T>
    void set(int i, T ElementRecord::*field, T v) {
        // A bad index is dropped silently, so a caller who needs to know must check it beforehand.
        if (validElement(i)) rec().elements[i].*field = v;
    }
};

}  // namespace dpx
