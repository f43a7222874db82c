#pragma once
// The small XML writer of the export: one libxml2 document, built element by
// element in document order and saved in its declared encoding.
//
// Every name and text is first replaced by its entity form (EscapeText); the
// document then escapes the "&" of that text once more when it is saved, so a
// value's & < > " ' stand as &amp;amp; &amp;lt; &amp;gt; &amp;quot; &amp;apos;
// in the file. The reader of the file undoes the second level itself.
//
// Texts are UTF-8. A character that the file's encoding cannot hold is written
// as a character reference; a character that XML 1.0 does not allow at all
// (most control characters, U+FFFE, U+FFFF) is dropped, so the saved file is
// always well-formed. Names must be XML names that the encoding can hold.
#include <stdexcept>
#include <string>

struct _xmlDoc;
struct _xmlNode;

class EXmlSaveError : public std::runtime_error {
public:
    explicit EXmlSaveError(const std::string& what, int systemError = 0)
        : std::runtime_error(what), SystemError(systemError) {}
    int SystemError;   // errno of a failed write, 0 for other faults
};

class TXmlSaveDoc {
public:
    // An element of the document; owned by the document and valid while the
    // writer lives. nullptr is the nil node.
    using TXmlNode = _xmlNode*;

    // Version "1.0", StandAlone "" (none), "yes" or "no", Encoding e.g. "Shift_JIS".
    TXmlSaveDoc(const std::string& version, const std::string& standAlone, const std::string& encoding);
    ~TXmlSaveDoc();
    TXmlSaveDoc(const TXmlSaveDoc&) = delete;
    TXmlSaveDoc& operator=(const TXmlSaveDoc&) = delete;

    // & < > " ' by &amp; &lt; &gt; &quot; &apos; ("&" first).
    static std::string EscapeText(const std::string& text);

    // The document element; an empty namespace URI gives none.
    TXmlNode CreateRootElement(const std::string& name, const std::string& namespaceUri = {});
    // Appends an element to parent, or to the document element when parent is nil.
    TXmlNode AddElement(TXmlNode parent, const std::string& name, const std::string& attrName = {},
                        const std::string& attrValue = {});
    // Appends an element holding text (also when the text is empty).
    void AddTextElement(TXmlNode parent, const std::string& name, const std::string& text,
                        const std::string& attrName = {}, const std::string& attrValue = {});
    // Replaces the text of parent's first child element called name, when value
    // is not empty; sets the attribute when attrName is not empty.
    void SetChildValue(TXmlNode parent, const std::string& name, const std::string& value,
                       const std::string& attrName = {}, const std::string& attrValue = {});
    // The first child element called name of parent (of the document element
    // when parent is nil), nil when there is none.
    TXmlNode FindElement(TXmlNode parent, const std::string& name) const;
    // Writes the declaration and the tree without any whitespace between
    // elements; an existing file is replaced. Throws EXmlSaveError on failure.
    void SaveToFile(const std::string& fileName) const;

    _xmlDoc* Document() const { return doc_; }
    const std::string& Encoding() const { return encoding_; }

private:
    std::string CheckedName(const std::string& name) const;
    void SetAttribute(TXmlNode node, const std::string& attrName, const std::string& attrValue) const;
    void SetText(TXmlNode node, const std::string& text) const;
    TXmlNode Root(const char* operation) const;
    TXmlNode Append(TXmlNode parent, const std::string& name, const std::string* text, const std::string& attrName,
                    const std::string& attrValue);

    _xmlDoc* doc_ = nullptr;
    std::string encoding_;
};
