// Saving a layered document as a layered file and building a document from
// one: page 0 the composite with the root page, then per layer from the
// bottom its page (RGB image, text or adjustment-layer page) and, for image
// and text layers with a mask, a mask page.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/pimage/layerfile/qelc_file.h"
#include "common/pimage/layers/em_multi_layer_manager.h"

namespace layerfile {

// The pages of a document, in file order.
bool BuildDocumentPages(const CEMMultiLayerManager& doc, const std::string& applicationName,
                        const std::string& applicationVersion, std::vector<QELCRawPage>* pages);
// Saves through a temporary file that replaces the target when complete.
bool SaveLayeredDocument(const std::filesystem::path& path, const CEMMultiLayerManager& doc,
                         const std::string& applicationName, const std::string& applicationVersion);

// Fills the document from checked pages: 0, or 4 when the pages do not make a
// document (a mask page without a layer before it, bitmaps of no size).
int BuildFromPages(QELCLoadedDocument& pages, CEMMultiLayerManager* doc);
// Loads a layered file, of the current or an older form: the load result
// codes; 6 for a file that is not a readable layered file. The document is
// left empty on failure.
int LoadLayeredDocument(const std::filesystem::path& path, CEMMultiLayerManager* doc);

}  // namespace layerfile
