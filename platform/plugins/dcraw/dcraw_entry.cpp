// ID_DCRaw.apl: the raw camera decoder.
#include "platform/plugins/abi/decoder_abi.h"
#include "platform/plugins/abi/version_abi.h"
#include "platform/plugins/common/plugin_glue.h"
#include "platform/plugins/dcraw/raw_codec.h"

namespace aplk {
namespace {

constexpr std::uint32_t kRaw = apl::kFormatRaw;
constexpr FormatDesc kFormats[] = {
    {kRaw, "CR2", "Canon RAW 2", "cr2", "cr2", "cr2", 0x004040C0},
    {kRaw, "CR3", "Canon RAW 3", "cr3", "cr3", "cr3", 0x004040C0},
    {kRaw, "CRW", "Canon RAW", "crw", "crw", "crw", 0x004040C0},
    {kRaw, "NEF", "Nikon RAW", "nef", "nef;nrw", "nef", 0x0000C0C0},
    {kRaw, "ARW", "Sony RAW", "arw", "arw;srf;sr2", "arw", 0x00C08000},
    {kRaw, "DNG", "Digital Negative", "dng", "dng", "dng", 0x00808000},
    {kRaw, "ORF", "Olympus RAW", "orf", "orf", "orf", 0x00C00000},
    {kRaw, "RW2", "Panasonic RAW", "rw2", "rw2;raw;rwl", "rw2", 0x000080C0},
    {kRaw, "RAF", "Fujifilm RAW", "raf", "raf", "raf", 0x0000C000},
    {kRaw, "PEF", "Pentax RAW", "pef", "pef", "pef", 0x00C0C000},
    {kRaw, "SRW", "Samsung RAW", "srw", "srw", "srw", 0x00C000C0},
    {kRaw, "X3F", "Sigma RAW", "x3f", "x3f", "x3f", 0x00804080},
    {kRaw, "IIQ", "Phase One RAW", "iiq", "iiq;3fr;fff;mos", "iiq", 0x00408080},
};
constexpr CodecProbe kProbes[] = {ProbeRaw};

}  // namespace

const PluginDesc kThisPlugin = {"QEL RAW Plug-in", kFormats, static_cast<int>(std::size(kFormats)), kProbes, 1};

}  // namespace aplk

APL_DEFINE_VERSION_RECORD(APL_VERSION_MAJOR, APL_VERSION_MINOR, APL_VERSION_BUILD, APL_VERSION_REVISION, "QEL Systems",
                          "QEL RAW Plug-in");

// The entry points are the common ones: common/decoder_entry_points.cpp.
