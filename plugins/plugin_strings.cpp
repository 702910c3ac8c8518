#include "plugins/plugin_strings.h"

#include <atomic>
#include <map>

namespace {

std::atomic<PlugInStringLoader> g_loader{nullptr};

const std::map<unsigned int, const char*>& BuiltIn() {
    static const std::map<unsigned int, const char*> texts = {
        {978, "Plug-in command"},
        {3212, "Unknown colours"},
        {3214, "Thousands of colours"},
        {3216, "Millions of colours"},
        {3219, "Grey levels"},
        {3221, "Thousands of grey levels"},
        {3223, "Millions of grey levels"},
        {3225, "%1!d! grey levels"},
        {3408, "The image could not be saved."},
        {3410, "Save"},
        {3411, "There is no image to save."},
        {3412, "Save As"},
        {3413, "Reading "},
        {3414, "The format you chose cannot keep the audio annotation of this image. Save anyway?"},
        {3415, "Saving "},
        {3416, "Writing "},
        {3418, "The file is read-only. Choose another name."},
        {3419, "Developing "},
        {3420, "The format you chose cannot keep the colour profile of this image. Save anyway?"},
        {3426, "The image cannot be saved over its own file here. Choose another name."},
        {3428, "The format you chose cannot keep the layers of this document; they will be merged. Save anyway?"},
        {3700, "Tolvex Wallpaper.bmp"},
        {3701, "Desktop Wallpaper"},
        {3702, "Reading "},
        {3703, "Fitting the picture to the screen"},
        {3704, "Writing the wallpaper"},
        {3705, "Setting the wallpaper"},
        {3706, "The picture could not be set as the desktop wallpaper."},
        {3707, "This desktop has no wallpaper setting the program can change (it needs the GNOME desktop's background settings)."},
        {6730, "File"},
        {6732, "Name"},
        {6734, "Formats"},
        {6737, "Plug-in Certificate"},
        {6738, "Choose the plug-in folder"},
        {6739, "The new plug-in folder is used the next time the program starts."},
        {6740, "This plug-in carries a valid certificate that says it is not certified. Refuse it?"},
        {6741, "Unknown publisher"},
        {6742, "No error."},
        {6743, "The plug-in reported an error."},
        {6744, "The plug-in ran out of memory."},
        {6745, "The plug-in was given a wrong argument."},
        {6746, "The plug-in does not offer this function."},
        {6747, "The file format is not supported."},
        {6748, "The file could not be opened."},
        {6749, "The file could not be read."},
        {6750, "The file could not be written."},
        {6751, "The file is damaged."},
        {6752, "The plug-in is not available."},
        {6753, "%1: the plug-in %2 caused an error. Restart the program if it behaves unexpectedly."},
        {6754, "The archive is damaged."},
        {6755, "The archive could not be written."},
        {6756, "The archive member could not be extracted."},
        {6757, "The operation was cancelled."},
        {6758, "The archive plug-in is not available."},
        {6759, "No files were selected."},
        {6761, "The format cannot hold this kind of image."},
        {6762, "The encoder settings are wrong."},
        {6763, "The encoder failed."},
        {6764, "The metadata could not be written."},
        {6765, "The file is locked by another program."},
        {6766, "All image files"},
        {6767, "Plug-ins"},
        {6768, "Certification"},
        {6769, "File"},
        {6770, "Folder"},
        {6773, "Uncertified"},
        {6774, "Certified (third party)"},
        {6775, "Certified"},
        {6776, "Not signed"},
        {6777, "Signer"},
        {6778, "Loading plug-ins of %1"},
    };
    return texts;
}

}  // namespace

void SetPlugInStringLoader(PlugInStringLoader loader) { g_loader = loader; }

std::string PlugInString(unsigned int id) {
    std::string text;
    if (PlugInStringLoader loader = g_loader.load(); loader && loader(id, &text)) return text;
    const auto& texts = BuiltIn();
    const auto it = texts.find(id);
    return it == texts.end() ? std::string() : std::string(it->second);
}

bool HasPlugInString(unsigned int id) {
    std::string text;
    if (PlugInStringLoader loader = g_loader.load(); loader && loader(id, &text)) return true;
    return BuiltIn().count(id) != 0;
}
