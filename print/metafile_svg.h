#pragma once
// Windows metafile pictures (WMF through libwmf, EMF through libemf2svg) as
// SVG documents, which the renderer draws with Qt's SVG renderer.
#include <string>
#include <string_view>

struct MetafileSvg {
    std::string Svg;     // the SVG document (UTF-8); empty when the picture could not be read
    std::string Error;   // why not, in Japanese
};

// A WMF picture, with or without its placeable header. Texts of the picture
// are CP932, as Windows writes them.
MetafileSvg WmfToSvg(std::string_view wmf);
// An EMF picture; its GDI records are drawn (EMF+ records are left aside).
MetafileSvg EmfToSvg(std::string_view emf);
