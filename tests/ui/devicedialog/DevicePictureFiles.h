#pragma once

// A DEVICES folder of generated pictures for the dialog's tests: each type's
// big picture named with its description codes ("<type>_G_<codes>.bmp") and
// its small one, each type in its own colour. The codes decide which types a
// description offers.

#include <QImage>
#include <QString>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ui/devicelist/DeviceTypePictures.h"

namespace quorix::test {

inline void WriteDevicePictures(const std::filesystem::path& programDir,
                                const std::vector<std::pair<std::string, std::string>>& typesAndCodes) {
    const auto devices = programDir / "DEVICES";
    std::filesystem::create_directories(devices);
    int shade = 30;
    for (const auto& [type, codes] : typesAndCodes) {
        QImage big(kBigPictureWidth, kBigPictureHeight, QImage::Format_RGB32);
        big.fill(qRgb(shade % 256, 120, (220 - shade) & 0xFF));
        shade += 35;
        big.save(QString::fromStdString((devices / (type + "_G_" + codes + ".bmp")).string()), "BMP");
        big.scaled(kSmallPictureWidth, kSmallPictureHeight)
            .save(QString::fromStdString((devices / (type + "_K.bmp")).string()), "BMP");
    }
}

}  // namespace quorix::test
