#include "services/config_file.h"

#include <Poco/DOM/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/NamedNodeMap.h>
#include <Poco/DOM/ProcessingInstruction.h>
#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/SAX/DefaultHandler.h>
#include <Poco/SAX/SAXParser.h>
#include <Poco/String.h>

#include <algorithm>
#include <regex>

#include "platform/atomic_file.h"
#include "platform/code_page.h"

namespace {

using Poco::XML::Node;

// The encoding that the XML declaration names, "" without one; `end` is
// where the declaration ends (0 without one).
std::string declaredEncoding(const std::string& bytes, std::size_t& end) {
    end = 0;
    if (!bytes.starts_with("<?xml")) return {};
    const std::size_t close = bytes.find("?>");
    if (close == std::string::npos) return {};
    end = close + 2;
    static const std::regex kEncoding(R"(\sencoding\s*=\s*["']([^"']*)["'])");
    const std::string declaration = bytes.substr(0, close);
    std::smatch match;
    return std::regex_search(declaration, match, kEncoding) ? match[1].str() : std::string();
}

bool namesCodePage936(const std::string& encoding) {
    const std::string name = Poco::toUpper(encoding);
    return name == "GBK" || name == "GB2312" || name == "CP936";
}

// The file as UTF-8 for the parser. A file written by hand in code page 936
// names it in its declaration or has none and is not UTF-8; its declaration
// goes, as the converted text is no longer in the code page it names.
// Anything else goes to the parser as it is, to be judged there.
std::string asUtf8(const std::string& bytes) {
    std::size_t declarationEnd = 0;
    const std::string encoding = declaredEncoding(bytes, declarationEnd);
    if (namesCodePage936(encoding)) return cp936ToUtf8(bytes.substr(declarationEnd));
    if (!encoding.empty() || isValidUtf8(bytes)) return bytes;
    std::size_t replaced = 0;
    std::string converted = cp936ToUtf8(bytes.substr(declarationEnd), &replaced);
    return replaced == 0 ? converted : bytes;
}

// How deeply the elements nest, counted without building the tree.
class NestingDepth : public Poco::XML::DefaultHandler {
  public:
    void startElement(const Poco::XML::XMLString&, const Poco::XML::XMLString&,
                      const Poco::XML::XMLString&, const Poco::XML::Attributes&) override {
        deepest_ = std::max(deepest_, ++depth_);
    }
    void endElement(const Poco::XML::XMLString&, const Poco::XML::XMLString&,
                    const Poco::XML::XMLString&) override {
        --depth_;
    }
    int deepest() const { return deepest_; }

  private:
    int depth_ = 0;
    int deepest_ = 0;
};

// Line breaks and tabs in an attribute would read back as blanks.
void appendEscaped(const std::string& text, bool attribute, std::string& out) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '"':
                out += attribute ? "&quot;" : "\"";
                break;
            case '\n':
                out += attribute ? "&#10;" : "\n";
                break;
            case '\t':
                out += attribute ? "&#9;" : "\t";
                break;
            default:
                out += c;
        }
    }
}

// Elements whose children are all markup are laid out one child a line;
// any other content is written as it stands, so no text gains blanks.
bool holdsOnlyMarkup(const Node& node) {
    for (const Node* child = node.firstChild(); child; child = child->nextSibling()) {
        const auto type = child->nodeType();
        if (type == Node::TEXT_NODE || type == Node::CDATA_SECTION_NODE) return false;
    }
    return true;
}

void write(const Node& node, int depth, bool indented, std::string& out) {
    const std::string indent = indented ? std::string(static_cast<std::size_t>(depth), '\t') : "";
    const std::string lineEnd = indented ? "\n" : "";
    switch (node.nodeType()) {
        case Node::ELEMENT_NODE: {
            out += indent + "<" + node.nodeName();
            const Poco::XML::AutoPtr<Poco::XML::NamedNodeMap> attributes = node.attributes();
            // An element's attributes are linked one to the next, as its map
            // walks them; asking the map by index would walk from the first.
            for (const Node* attribute = attributes->item(0); attribute;
                 attribute = attribute->nextSibling()) {
                out += ' ';
                out += attribute->nodeName();
                out += "=\"";
                appendEscaped(attribute->nodeValue(), true, out);
                out += '"';
            }
            if (!node.hasChildNodes()) {
                out += "/>" + lineEnd;
                break;
            }
            const bool layOut = indented && holdsOnlyMarkup(node);
            out += layOut ? ">\n" : ">";
            for (const Node* child = node.firstChild(); child; child = child->nextSibling())
                write(*child, depth + 1, layOut, out);
            out += (layOut ? indent : "") + "</" + node.nodeName() + ">" + lineEnd;
            break;
        }
        case Node::TEXT_NODE:
            appendEscaped(node.nodeValue(), false, out);
            break;
        case Node::CDATA_SECTION_NODE:
            out += "<![CDATA[" + node.nodeValue() + "]]>";
            break;
        case Node::COMMENT_NODE:
            out += indent + "<!--" + node.nodeValue() + "-->" + lineEnd;
            break;
        case Node::PROCESSING_INSTRUCTION_NODE: {
            const auto& instruction = static_cast<const Poco::XML::ProcessingInstruction&>(node);
            out += indent + "<?" + instruction.target() + " " + instruction.data() + "?>" + lineEnd;
            break;
        }
        default:  // the document type: its entities are already expanded
            break;
    }
}

}  // namespace

Poco::AutoPtr<Poco::XML::Document> parseConfigFile(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) throw Poco::OpenFileException(file.string(), error.message());
    if (size > kConfigFileCeiling)
        throw Poco::DataFormatException(
            Poco::format("larger than %Lu bytes", static_cast<std::uint64_t>(kConfigFileCeiling)));
    std::string bytes;
    if (!readWholeFile(file, bytes)) throw Poco::ReadFileException(file.string());
    const std::string text = asUtf8(bytes);

    // Counted before the tree is built: releasing a tree recurses as deep
    // as it nests.
    NestingDepth depth;
    Poco::XML::SAXParser scanner;
    scanner.setFeature(Poco::XML::XMLReader::FEATURE_NAMESPACES, false);
    scanner.setContentHandler(&depth);
    scanner.parseString(text);
    if (depth.deepest() > kConfigDepthCeiling)
        throw Poco::DataFormatException(
            Poco::format("elements nested deeper than %d", kConfigDepthCeiling));

    // As XMLConfiguration parses a file itself.
    Poco::XML::DOMParser parser;
    parser.setFeature(Poco::XML::XMLReader::FEATURE_NAMESPACES, false);
    parser.setFeature(Poco::XML::DOMParser::FEATURE_FILTER_WHITESPACE, true);
    return parser.parseString(text);
}

std::string formatConfigDocument(const Poco::XML::Document& document) {
    std::string text;
    for (const Node* child = document.firstChild(); child; child = child->nextSibling())
        write(*child, 0, true, text);
    return text;
}
