// JPEG through libjpeg-turbo: B,G,R rows go in as they are (JCS_EXT_BGR).
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "platform/plugins/encoders/encoders.h"

namespace aple {
namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}
void OnMessage(j_common_ptr) {}

// Everything the longjmp may skip lives outside the function that calls setjmp.
struct JpegState {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    int result = 0;
    ~JpegState() {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
};

int Run(JpegState& s, const PageView& page, const apl::JpegEncodeParams& params, Progress& progress) {
    if (setjmp(s.err.jump)) return s.result ? s.result : apl::kIeErrCodec;
    jpeg_create_compress(&s.cinfo);
    jpeg_mem_dest(&s.cinfo, &s.buffer, &s.size);
    const bool grey = page.Format() == kPfGrey8;
    s.cinfo.image_width = static_cast<JDIMENSION>(page.Width());
    s.cinfo.image_height = static_cast<JDIMENSION>(page.Height());
    if (grey) {
        s.cinfo.input_components = 1;
        s.cinfo.in_color_space = JCS_GRAYSCALE;
    } else {
        s.cinfo.input_components = 3;
        s.cinfo.in_color_space = JCS_EXT_BGR;
    }
    jpeg_set_defaults(&s.cinfo);
    jpeg_set_quality(&s.cinfo, std::clamp(params.quality, 1, 100), TRUE);
    if (!grey) {
        const int h = params.subsampling == 2 ? 1 : 2;
        const int v = params.subsampling == 0 ? 2 : 1;
        s.cinfo.comp_info[0].h_samp_factor = h;
        s.cinfo.comp_info[0].v_samp_factor = v;
        s.cinfo.comp_info[1].h_samp_factor = s.cinfo.comp_info[1].v_samp_factor = 1;
        s.cinfo.comp_info[2].h_samp_factor = s.cinfo.comp_info[2].v_samp_factor = 1;
    }
    s.cinfo.optimize_coding = params.optimizeCoding ? TRUE : FALSE;
    if (params.progressive) jpeg_simple_progression(&s.cinfo);
    jpeg_start_compress(&s.cinfo, TRUE);
    const int height = page.Height();
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(page.Row(y));
        jpeg_write_scanlines(&s.cinfo, &row, 1);
        if ((y & 63) == 63 && !progress.Report(y + 1, height)) {
            s.result = apl::kIeErrCancelled;
            std::longjmp(s.err.jump, 1);
        }
    }
    jpeg_finish_compress(&s.cinfo);
    return 0;
}

}  // namespace

int EncodeJpeg(const PageView& page, const apl::JpegEncodeParams& params, Progress& progress, Bytes* out) {
    // B,G,R rows and grey rows go to the library as they are.
    if (page.Format() != kPfBgr24 && page.Format() != kPfGrey8) return apl::kIeErrPixelFormat;
    auto s = std::make_unique<JpegState>();
    s->cinfo.err = jpeg_std_error(&s->err.pub);
    s->err.pub.error_exit = OnError;
    s->err.pub.output_message = OnMessage;
    if (const int r = Run(*s, page, params, progress); r != 0) return r;
    out->assign(s->buffer, s->buffer + s->size);
    return 0;
}

}  // namespace aple
