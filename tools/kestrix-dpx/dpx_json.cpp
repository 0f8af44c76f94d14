/*
 * Turns a DPX header into JSON by walking the field description tables rather than naming each
 * field here. headerJson runs fieldsJson over the header table, which calls itself for the element
 * records, and then appends values computed by the header's own methods. The ordered JSON type
 * keeps keys as inserted, so the file's fields come first.
 */
#include "dpx_json.h"

#include <cmath>
#include <type_traits>

#include "dpx/header_fields.h"
#include "dpx/text_utf8.h"

namespace kestrix::dpx_cli {

namespace {

using Json = nlohmann::ordered_json;

Json number(float v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

// Value k of a number field.
template <class Record>
Json valueJson(const Record& record, const dpx::FieldDescription<Record>& field, int k) {
    // Only R32 fields are read as floating point; the other number types go out as the integer
    // fieldBits returns.
    if (field.type == dpx::FieldType::R32) return number(dpx::fieldReal(record, field, k));
    return dpx::fieldBits(record, field, k);
}

// Every field of the record under its own name, in file order; reserved
// bytes are left out, several values in a row make an array.
template <class Record, size_t N>
Json fieldsJson(const Record& record, const dpx::FieldDescription<Record> (&fields)[N]) {
    Json j;
    for (const dpx::FieldDescription<Record>& f : fields) {
        switch (f.type) {
        case dpx::FieldType::Reserved: break;
        case dpx::FieldType::Ascii: {
            const std::string bytes = dpx::fieldText(record, f);
            j[f.name] = dpx::textUtf8(bytes.data(), bytes.size());
            break;
        }
        case dpx::FieldType::Elements: {
            Json elements = Json::array();
            // The function is also built for ElementRecord; the compile-time test keeps
            // `record.elements` out of that version and ends the recursion after one level. Every
            // element slot is listed, defined or not.
            if constexpr (std::is_same_v<Record, dpx::HeaderRecord>) {
                for (const dpx::ElementRecord& e : record.elements)
                    elements.push_back(fieldsJson(e, dpx::kElementFields));
            }
            j[f.name] = elements;
            break;
        }
        default:
            // A single value stands bare; only fields with several values become arrays.
            if (f.count == 1) {
                j[f.name] = valueJson(record, f, 0);
            } else {
                Json values = Json::array();
                for (int k = 0; k < f.count; ++k) values.push_back(valueJson(record, f, k));
                j[f.name] = values;
            }
            break;
        }
    }
    return j;
}

}  // namespace

Json headerJson(const dpx::HeaderRecord& h) {
    Json j = fieldsJson(h, dpx::kHeaderFields);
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
    // Indents by two spaces and leaves non-ASCII characters as UTF-8 instead of escaping them.
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kestrix::dpx_cli
