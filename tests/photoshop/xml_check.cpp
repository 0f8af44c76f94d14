/*
 * Parses a packet with libxml2 and, when it is well-formed, copies out the text of the first
 * rdf:li in document order before the tree is freed.
 */
#include "tests/photoshop/xml_check.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

namespace kestrix::test {

namespace {

constexpr char kRdf[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// Depth first: a node, then its children, then its next sibling; a null node ends the recursion.
// The namespace is compared by URI, so the packet may use another prefix, and an li outside RDF is
// passed over.
xmlNode* findRdfLi(xmlNode* node) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), "li") == 0 &&
            node->ns && std::strcmp(reinterpret_cast<const char*>(node->ns->href), kRdf) == 0)
            return node;
        if (xmlNode* found = findRdfLi(node->children)) return found;
    }
    return nullptr;
}

}  // namespace

ParsedXmp parseXmp(const std::string& packet) {
    ParsedXmp result;
    // libxml2 keeps the last error between calls, so a message from an earlier parse is cleared
    // first.
    xmlResetLastError();
    xmlDoc* doc = xmlReadMemory(packet.data(), static_cast<int>(packet.size()), "packet.xmp", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        const xmlError* e = xmlGetLastError();
        result.error = e && e->message ? e->message : "not parsed";
        return result;
    }
    result.wellFormed = true;
    if (xmlNode* li = findRdfLi(xmlDocGetRootElement(doc))) {
        // The content comes back as an allocated copy that the caller must free.
        xmlChar* text = xmlNodeGetContent(li);
        if (text) result.description = reinterpret_cast<const char*>(text);
        xmlFree(text);
    }
    xmlFreeDoc(doc);
    return result;
}

}  // namespace kestrix::test
