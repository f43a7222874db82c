// No Qt here: libwmf's headers define macros (U16, U32 ...) that Qt's headers
// do not survive, so this file keeps a compile unit of its own.
#include "print/metafile_svg.h"

#include "db/common/string_utils.h"
#include "platform/sjis.h"
#include "print/metafile_checks.h"

#include <cstdlib>
#include <memory>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

namespace {

// Resolution of the SVG that libwmf writes; the renderer stretches it to the box.
constexpr unsigned kWmfDotsPerInch = 600;

std::string WmfReason(wmf_error_t error)
{
    switch (error) {
    case wmf_E_InsMem: return "メモリーが足りません";
    // read from memory, so only the fonts of its text layer can be missing
    case wmf_E_BadFile: return "WMFの文字に使うフォントを読み込めません。fonts-urw-base35 を入れてください";
    case wmf_E_BadFormat: return "WMFの形式ではないか、壊れています";
    case wmf_E_EOF: return "ファイルが途中で切れています";
    default: return "WMFを描画できませんでした。libwmf のエラー番号 " + std::to_string(static_cast<int>(error));
    }
}

// libwmf writes the texts of a picture as they are: CP932 bytes with & < >
// unescaped. They become UTF-8 character data.
std::string WithUtf8Texts(const std::string& svg)
{
    std::string out;
    out.reserve(svg.size());
    std::size_t pos = 0;
    for (std::size_t start; (start = svg.find("<text ", pos)) != std::string::npos;) {
        const std::size_t open = svg.find('>', start);   // its attributes hold no '>'
        const std::size_t close = open == std::string::npos ? open : svg.find("</text>", open);
        if (close == std::string::npos) break;
        out.append(svg, pos, open + 1 - pos);
        out += XmlEscaped(platform::SjisToUtf8(std::string_view(svg).substr(open + 1, close - open - 1)));
        pos = close;
    }
    out.append(svg, pos);
    return out;
}

struct WmfApiDeleter {
    void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

}  // namespace

MetafileSvg WmfToSvg(std::string_view wmf)
{
    if (std::string fault = WmfStructureFault(wmf); !fault.empty()) return {{}, fault};
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* raw = nullptr;
    if (wmf_api_create(&raw, flags, &options) != wmf_E_None) {
        if (raw) wmf_api_destroy(raw);
        return {{}, "WMFの読み込みを始められませんでした"};
    }
    const std::unique_ptr<wmfAPI, WmfApiDeleter> api(raw);
    std::string bytes(wmf);   // libwmf reads through a non-const pointer
    wmf_error_t error = wmf_mem_open(api.get(), reinterpret_cast<unsigned char*>(bytes.data()),
                                     static_cast<long>(bytes.size()));
    if (error != wmf_E_None) return {{}, WmfReason(error)};
    MetafileSvg result;
    wmfD_Rect bbox{};
    error = wmf_scan(api.get(), 0, &bbox);
    if (error == wmf_E_None) {
        wmf_svg_t* device = WMF_SVG_GetData(api.get());
        device->out = wmf_stream_create(api.get(), nullptr);   // into memory
        device->bbox = bbox;
        device->flags |= WMF_SVG_INLINE_IMAGES;                 // bitmaps inside the SVG, never beside it
        unsigned width = 0, height = 0;
        wmf_display_size(api.get(), &width, &height, kWmfDotsPerInch, kWmfDotsPerInch);
        device->width = width > 0 ? width : 1;
        device->height = height > 0 ? height : 1;
        error = wmf_play(api.get(), 0, &bbox);
        char* text = nullptr;
        unsigned long length = 0;
        wmf_stream_destroy(api.get(), device->out, &text, &length);   // the buffer belongs to the API
        if (error == wmf_E_None && text) result.Svg = WithUtf8Texts(std::string(text, length));
    }
    wmf_mem_close(api.get());
    if (error != wmf_E_None) result.Error = WmfReason(error);
    else if (result.Svg.empty()) result.Error = "WMFに描くものがありません";
    return result;
}

MetafileSvg EmfToSvg(std::string_view emf)
{
    if (std::string fault = EmfStructureFault(emf); !fault.empty()) return {{}, fault};
    std::string bytes(emf);   // libemf2svg reads through a non-const pointer
    generatorOptions options{};
    options.nameSpace = nullptr;   // plain element names (a prefix is also never freed)
    options.svgDelimiter = true;   // a whole document
    options.emfplus = false;       // the GDI records that every EMF+ file carries as well
    char* out = nullptr;
    std::size_t length = 0;
    const int ok = emf2svg(bytes.data(), bytes.size(), &out, &length, &options);
    const std::unique_ptr<char, decltype(&std::free)> owned(out, &std::free);
    if (!ok || !out || length == 0) return {{}, "EMFが壊れているか、描けない記録があります"};
    return {std::string(out, length), {}};
}
