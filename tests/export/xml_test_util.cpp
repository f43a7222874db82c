/*
 * Gives tests two ways to look at a saved XML file: whether the xmllint command accepts it, and
 * which child elements with their text libxml2 finds under a slash path. Both throw
 * std::runtime_error when they cannot give an answer.
 */
#include "tests/export/xml_test_util.h"

#include "platform/process.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <sstream>
#include <stdexcept>

namespace exporttest {

bool XmllintAccepts(const std::string& path)
{
    platform::ProcessOptions options;
    options.stdoutFile = "/dev/null";
    options.mergeStderr = true;
    const platform::ProcessResult r = platform::RunProcess({"xmllint", "--noout", path}, options);
    // A tool that cannot be started throws instead of returning false, so a machine without
    // xmllint is not mistaken for a rejected file.
    if (!r.started) throw std::runtime_error("xmllint could not be run: " + r.errorText);
    return r.exitCode == 0;
}

std::vector<std::pair<std::string, std::string>> ChildTexts(const std::string& path, const std::string& elementPath)
{
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    if (!doc) throw std::runtime_error("cannot parse " + path);
    xmlNodePtr node = nullptr;
    std::istringstream parts(elementPath);
    std::string part;
    bool first = true;
    while (std::getline(parts, part, '/')) {
        // The first part is matched against the root itself, later parts against the children of
        // the element found before.
        xmlNodePtr from = first ? xmlDocGetRootElement(doc) : node ? node->children : nullptr;
        node = nullptr;
        for (xmlNodePtr c = from; c; c = first ? nullptr : c->next)
            if (c->type == XML_ELEMENT_NODE && part == reinterpret_cast<const char*>(c->name)) {
                node = c;
                break;
            }
        first = false;
        if (!node) break;
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        // This is an allocated copy that includes the text of nested elements, hence the xmlFree
        // below.
        xmlChar* text = xmlNodeGetContent(c);
        out.emplace_back(reinterpret_cast<const char*>(c->name), text ? reinterpret_cast<const char*>(text) : "");
        xmlFree(text);
    }
    xmlFreeDoc(doc);
    // Thrown after xmlFreeDoc so the document is not leaked; node is only compared with null here.
    if (!node) throw std::runtime_error("no element " + elementPath + " in " + path);
    return out;
}

}  // namespace exporttest
