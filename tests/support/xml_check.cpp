/*
 * Runs written XML through libxml2 and returns what is wrong as text, where an empty result means
 * valid. The three checks gather messages through one callback that appends to a local string. The
 * well-formedness and DTD checks install it as libxml2's general handler while they work; the
 * schema check hands it to its own validation context.
 */
#include "support/xml_check.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlschemas.h>

#include <cstring>

namespace sorvex::test {

namespace {

// No separator is added between messages, as libxml2 normally ends each with a line break.
void collectAny(void* ctx, xmlErrorPtr error) {
  auto* out = static_cast<std::string*>(ctx);
  if (error && error->message) *out += "line " + std::to_string(error->line) + ": " + error->message;
}

// Records a node before its children, which gives document order. A match inside a match appears
// twice: by itself and within the text of the outer one.
void walk(xmlNode* node, const std::string& name, std::vector<std::string>& out) {
  for (xmlNode* n = node; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) {
      if (name == reinterpret_cast<const char*>(n->name)) {
        // The content is a newly allocated copy, so it has to be released here.
        xmlChar* text = xmlNodeGetContent(n);
        out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        xmlFree(text);
      }
      walk(n->children, name, out);
    }
  }
}

}  // namespace

std::string XmlWellFormedErrors(const std::filesystem::path& file) {
  std::string errors;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  xmlSetStructuredErrorFunc(&errors, collectAny);
  xmlDocPtr doc = xmlCtxtReadFile(ctxt, file.c_str(), nullptr, XML_PARSE_NONET);
  // The handler points at a local string, so it must be taken off before this function returns.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (!doc && errors.empty()) errors = "not parsed";
  xmlFreeDoc(doc);
  xmlFreeParserCtxt(ctxt);
  return errors;
}

std::string XmlSchemaErrors(const std::filesystem::path& file, const std::filesystem::path& schema) {
  std::string errors;
  xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(schema.c_str());
  xmlSchemaPtr parsed = pctxt ? xmlSchemaParse(pctxt) : nullptr;
  if (!parsed) {
    if (pctxt) xmlSchemaFreeParserCtxt(pctxt);
    return "schema not parsed: " + schema.string();
  }
  xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(parsed);
  xmlSchemaSetValidStructuredErrors(vctxt, collectAny, &errors);
  const int rc = xmlSchemaValidateFile(vctxt, file.c_str(), 0);
  // A failure without any message must not come back as an empty result, which would mean valid.
  if (rc != 0 && errors.empty()) errors = "invalid (" + std::to_string(rc) + ")";
  // The validation context refers to the schema and is therefore released first.
  xmlSchemaFreeValidCtxt(vctxt);
  xmlSchemaFree(parsed);
  xmlSchemaFreeParserCtxt(pctxt);
  return errors;
}

std::string XmlDtdErrors(const std::filesystem::path& file, const std::filesystem::path& dtd) {
  std::string errors;
  xmlSetStructuredErrorFunc(&errors, collectAny);
  xmlDtdPtr parsed = xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(dtd.c_str()));
  // Read without loading the document's own DTD; validation uses the one parsed above.
  xmlDocPtr doc = parsed ? xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET) : nullptr;
  int valid = 0;
  if (doc) {
    xmlValidCtxtPtr vctxt = xmlNewValidCtxt();
    valid = xmlValidateDtd(vctxt, doc, parsed);
    xmlFreeValidCtxt(vctxt);
  }
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  // The verdict is the validator's, as with xmllint: it also reports remarks on the DTD itself (the published
  // GDPdU one has a content model that is not deterministic) on a valid document.
  if (!parsed) errors = "DTD not parsed: " + dtd.string() + (errors.empty() ? "" : ": " + errors);
  else if (!doc && errors.empty()) errors = "not parsed";
  else if (doc && valid) errors.clear();
  else if (errors.empty()) errors = "invalid";
  xmlFreeDoc(doc);
  if (parsed) xmlFreeDtd(parsed);
  return errors;
}

std::vector<std::string> XmlElementTexts(const std::filesystem::path& file, const std::string& localName) {
  std::vector<std::string> out;
  xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
  // A file that does not parse gives an empty list, the same as a file without matches.
  if (!doc) return out;
  walk(xmlDocGetRootElement(doc), localName, out);
  xmlFreeDoc(doc);
  return out;
}

}  // namespace sorvex::test
