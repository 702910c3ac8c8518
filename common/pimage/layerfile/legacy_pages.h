// Layered files of the older forms: no page elements, page 0 the flattened
// composite, and every further page one layer or one layer mask described by
// its page text, either a "QELLayerProperties" element or (oldest) a command
// document with typed parameters. These files are only read, never written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/layerfile/qelc_file.h"
#include "core/xml/cobrax_xml_parser.h"

class CEMMultiLayerManager;

namespace layerfile {

// Page image types of the older forms.
inline constexpr std::int32_t kLegacyLayerPixels = 1;
inline constexpr std::int32_t kLegacyLayerMask = 2;
// The longest layer name a command-document page carries.
inline constexpr std::size_t kLegacyNameLength = 260;

// Takes one page (its text and bitmap) into the document: true when the page
// was taken. False without a document, for text that does not parse, and for
// a page that cannot be placed (a position below 0, a mask with no layer at
// its position, a layer page without pixels).
bool LoadLegacyLayer(CEMMultiLayerManager* doc, const std::string& text, const CDIBPtr& bitmap);
// The same for a page whose text is a command document.
bool LoadCommandLayer(const COBRAXXMLParser& command, CEMMultiLayerManager* doc, const std::string& text,
                      const CDIBPtr& bitmap);
// The adjustment type id (0 for a plain layer) and the image type (0, 1 or 2)
// a page text describes; both keep their defaults (0 and 1) for empty text.
void ProbeLegacyLayerType(const std::string& text, std::int32_t* typeId, std::int32_t* imageType);
// The layer types of an older file (what ListPageTypes cannot learn from its
// page 0): one entry per layer page, the type id, 0 for a plain layer.
void ListLegacyLayerTypes(const std::vector<QELCRawPage>& pages, std::vector<std::int32_t>* types);

}  // namespace layerfile
