#include "export/xml_save_doc.h"

#include "db/common/string_utils.h"
#include "platform/durable_file.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

bool IsXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one UTF-8 character at s[pos]; false for a malformed sequence,
// an overlong form, a surrogate or a value above U+10FFFF.
bool DecodeUtf8(const std::string& s, std::size_t pos, std::uint32_t& cp, std::size_t& len)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    std::uint32_t min = 0;
    if (b0 < 0x80) { cp = b0; len = 1; return true; }
    if ((b0 & 0xE0) == 0xC0) { cp = b0 & 0x1F; len = 2; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { cp = b0 & 0x0F; len = 3; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { cp = b0 & 0x07; len = 4; min = 0x10000; }
    else return false;
    if (pos + len > s.size()) return false;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// The text as the document may hold it: characters XML 1.0 does not allow are
// dropped; malformed UTF-8 is refused.
std::string XmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::uint32_t cp = 0;
        std::size_t len = 0;
        if (!DecodeUtf8(text, pos, cp, len)) throw EXmlSaveError("XML text is not valid UTF-8");
        if (IsXmlChar(cp)) out.append(text, pos, len);
        pos += len;
    }
    return out;
}

// True when iconv converts the whole UTF-8 text into the encoding. An
// encoding iconv does not know passes here; saving reports it.
bool Encodable(const std::string& utf8, const std::string& encoding)
{
    if (encoding.empty()) return true;
    iconv_t cd = ::iconv_open(encoding.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return true;
    std::vector<char> in(utf8.begin(), utf8.end());
    std::vector<char> out(utf8.size() * 4 + 16);
    char* ip = in.data();
    std::size_t il = in.size();
    char* op = out.data();
    std::size_t ol = out.size();
    const std::size_t r = ::iconv(cd, &ip, &il, &op, &ol);
    ::iconv_close(cd);
    return r != static_cast<std::size_t>(-1) && il == 0;
}

void FreeNode(xmlNodePtr node)
{
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

}  // namespace

TXmlSaveDoc::TXmlSaveDoc(const std::string& version, const std::string& standAlone, const std::string& encoding)
    : encoding_(encoding)
{
    xmlInitParser();
    int standalone = -1;
    if (standAlone == "yes") standalone = 1;
    else if (standAlone == "no") standalone = 0;
    else if (!standAlone.empty()) throw EXmlSaveError("invalid standalone value: " + standAlone);
    doc_ = xmlNewDoc(X(version.empty() ? std::string("1.0") : version));
    if (!doc_) throw EXmlSaveError("cannot create the XML document");
    doc_->standalone = standalone;
}

TXmlSaveDoc::~TXmlSaveDoc()
{
    xmlFreeDoc(doc_);
}

std::string TXmlSaveDoc::EscapeText(const std::string& text)
{
    return XmlEscaped(text);
}

std::string TXmlSaveDoc::CheckedName(const std::string& name) const
{
    const std::string escaped = EscapeText(name);
    // A name the encoding cannot hold would be written as a character
    // reference, which is not allowed inside a tag.
    if (xmlValidateName(X(escaped), 0) != 0 || !Encodable(escaped, encoding_))
        throw EXmlSaveError("invalid XML name: " + name);
    return escaped;
}

TXmlSaveDoc::TXmlNode TXmlSaveDoc::Root(const char* operation) const
{
    xmlNodePtr root = xmlDocGetRootElement(doc_);
    if (!root) throw EXmlSaveError(std::string(operation) + ": the document has no root element");
    return root;
}

void TXmlSaveDoc::SetAttribute(TXmlNode node, const std::string& attrName, const std::string& attrValue) const
{
    if (attrName.empty()) return;
    const std::string name = CheckedName(attrName);
    const std::string value = XmlText(EscapeText(attrValue));
    if (!xmlSetProp(node, X(name), X(value))) throw EXmlSaveError("cannot set the attribute " + attrName);
}

void TXmlSaveDoc::SetText(TXmlNode node, const std::string& text) const
{
    const std::string value = XmlText(EscapeText(text));
    while (node->children) FreeNode(node->children);
    // A text node: the value is character data, never parsed as markup.
    xmlNodePtr t = xmlNewDocText(doc_, X(value));
    if (!t || !xmlAddChild(node, t)) {
        if (t) xmlFreeNode(t);
        throw EXmlSaveError("cannot set the text of an element");
    }
}

TXmlSaveDoc::TXmlNode TXmlSaveDoc::CreateRootElement(const std::string& name, const std::string& namespaceUri)
{
    const std::string n = CheckedName(name);
    xmlNodePtr root = xmlNewDocNode(doc_, nullptr, X(n), nullptr);
    if (!root) throw EXmlSaveError("cannot create the element " + name);
    if (!namespaceUri.empty()) {
        // libxml2 writes a namespace URI without escaping it; after EscapeText
        // it holds no markup character, so the file stays well-formed.
        const std::string uri = XmlText(EscapeText(namespaceUri));
        xmlNsPtr ns = xmlNewNs(root, X(uri), nullptr);
        if (!ns) {
            xmlFreeNode(root);
            throw EXmlSaveError("cannot declare the namespace " + namespaceUri);
        }
        xmlSetNs(root, ns);
    }
    if (xmlNodePtr old = xmlDocSetRootElement(doc_, root)) xmlFreeNode(old);
    return root;
}

TXmlSaveDoc::TXmlNode TXmlSaveDoc::Append(TXmlNode parent, const std::string& name, const std::string* text,
                                          const std::string& attrName, const std::string& attrValue)
{
    // The element is built apart and appended last, so that a refused name or
    // text leaves the tree as it was.
    const std::string n = CheckedName(name);
    std::unique_ptr<xmlNode, void (*)(xmlNodePtr)> node(xmlNewDocNode(doc_, nullptr, X(n), nullptr), xmlFreeNode);
    if (!node) throw EXmlSaveError("cannot create the element " + name);
    if (text) SetText(node.get(), *text);
    SetAttribute(node.get(), attrName, attrValue);
    if (!xmlAddChild(parent, node.get())) throw EXmlSaveError("cannot add the element " + name);
    return node.release();
}

TXmlSaveDoc::TXmlNode TXmlSaveDoc::AddElement(TXmlNode parent, const std::string& name, const std::string& attrName,
                                              const std::string& attrValue)
{
    return Append(parent ? parent : Root("AddElement"), name, nullptr, attrName, attrValue);
}

void TXmlSaveDoc::AddTextElement(TXmlNode parent, const std::string& name, const std::string& text,
                                 const std::string& attrName, const std::string& attrValue)
{
    if (!parent) throw EXmlSaveError("AddTextElement: no parent element for " + name);
    Append(parent, name, &text, attrName, attrValue);
}

void TXmlSaveDoc::SetChildValue(TXmlNode parent, const std::string& name, const std::string& value,
                                const std::string& attrName, const std::string& attrValue)
{
    if (!parent) throw EXmlSaveError("SetChildValue: no parent element for " + name);
    xmlNodePtr child = FindElement(parent, name);
    if (!child) throw EXmlSaveError("SetChildValue: no element " + name);
    if (!value.empty()) SetText(child, value);
    SetAttribute(child, attrName, attrValue);
}

TXmlSaveDoc::TXmlNode TXmlSaveDoc::FindElement(TXmlNode parent, const std::string& name) const
{
    xmlNodePtr from = parent ? parent : xmlDocGetRootElement(doc_);
    if (!from) return nullptr;
    const std::string n = EscapeText(name);
    for (xmlNodePtr c = from->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, X(n))) return c;
    return nullptr;
}

void TXmlSaveDoc::SaveToFile(const std::string& fileName) const
{
    // Serialised in memory first (libxml2 loses its encoder when it cannot
    // open a file itself), then written out at once.
    xmlResetLastError();
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc_, &mem, &size, encoding_.empty() ? "UTF-8" : encoding_.c_str(), 0);
    if (!mem || size <= 0) {
        xmlFree(mem);
        std::string why = "cannot serialise the document";
        if (const xmlError* e = xmlGetLastError(); e && e->message) {
            why = e->message;
            while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        }
        throw EXmlSaveError("cannot save the XML file " + fileName + ": " + why);
    }
    const std::string bytes(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
    xmlFree(mem);

    // Never in place: a full disk or a kill leaves the earlier file as it was.
    if (const int err = platform::WriteFileDurable(fileName, bytes); err != 0)
        throw EXmlSaveError("cannot save the XML file " + fileName + ": " + std::strerror(err), err);
}
