/*
 * Builds the XMP packet in a single string: fixed opening tags, the media type, the file
 * description, then the closing tags in reverse order. The description arrives as escaped UTF-8
 * and is added unchanged.
 */
#include "photoshop/metadata_packet.h"

#include "photoshop/file_description.h"

namespace kestrix {

std::string buildMetadataPacket(const dpx::HeaderRecord& header) {
    std::string packet;
    packet.reserve(8192);
    // The three escaped bytes are the UTF-8 byte order mark, by which a packet scanner recognises
    // the encoding.
    packet += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    packet += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"3.1.1-112\">\n";
    packet += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    packet += "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
    packet += "<dc:format>";
    packet += kDpxMediaType;
    packet += "</dc:format>\n";
    packet += "<dc:description>\n";
    packet += "<rdf:Alt>\n";
    packet += "<rdf:li xml:lang=\"x-default\">";
    appendFileDescription(header, packet);
    packet += "</rdf:li>\n";
    packet += "</rdf:Alt>\n";
    packet += "</dc:description>\n";
    packet += "</rdf:Description>\n";
    // The RDF root is closed so that the packet is well-formed XML.
    packet += "</rdf:RDF>\n";
    packet += "</x:xmpmeta>\n";
    return packet;
}

}  // namespace kestrix
