#include <QImage>

#include "tools/demo-station/DemoDisplay.h"

namespace quorix {

bool SavePng(const ScreenPixels& pixels, const std::string& path, std::ostream& err) {
    QImage image(pixels.width, pixels.height, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixels.width; ++x)
            line[x] = 0xFF000000u |
                      pixels.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.width) +
                                 static_cast<std::size_t>(x)];
    }
    if (image.isNull() || !image.save(QString::fromStdString(path), "PNG")) {
        err << "cannot write " << path << '\n';
        return false;
    }
    return true;
}

}  // namespace quorix
