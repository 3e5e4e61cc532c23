// Draws the device pictures the program folder ships in DEVICES/: for every
// gauge description of the wired and radio lists a big (160 x 120) and a
// small (80 x 60) picture, named so that the device list window finds the
// descriptions they belong to. Run at build time:
//   quorix_make_device_pictures <folder>

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "engine/catalogue/DeviceCatalogue.h"

using namespace quorix;

namespace {

// A name that is also a file name on every system the folder may be copied to.
std::string fileSafe(const std::string& name) {
    std::string out;
    for (char c : name)
        out += (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                c == '>' || c == '|' || c == '_' || c == ' ')
                   ? '-'
                   : c;
    return out;
}

// A dial gauge in a colour of its own, with the type name below.
QImage draw(const QString& name, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor body = QColor::fromHsv(static_cast<int>(qHash(name) % 360), 120, 200);
    const double s = w / 160.0;
    g.setPen(QPen(Qt::black, 2 * s));
    g.setBrush(body);
    g.drawRoundedRect(QRectF(30 * s, 6 * s, 100 * s, 84 * s), 8 * s, 8 * s);
    g.setBrush(Qt::white);
    g.drawEllipse(QPointF(80 * s, 46 * s), 32 * s, 32 * s);
    g.setPen(QPen(Qt::red, 3 * s));
    g.drawLine(QPointF(80 * s, 46 * s), QPointF(102 * s, 28 * s));
    g.setPen(QPen(Qt::black, 4 * s));
    g.drawLine(QPointF(80 * s, 90 * s), QPointF(80 * s, 100 * s));
    QFont f = g.font();
    f.setPixelSize(static_cast<int>(13 * s));
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::black);
    g.drawText(QRectF(0, 100 * s, w, 20 * s), Qt::AlignCenter, name);
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) return 1;
    // Type name -> its code groups, one group per list and device id.
    std::map<std::string, std::set<std::string>> codes;
    const tDeviceCatalogue& cat = tDeviceCatalogue::BuiltIn();
    const std::pair<tInterfaceType_, const char*> kinds[] = {
        {itRS232, "10"}, {itFTD2USB, "01"}, {itFM2, "FM"}, {itBlueDat, "BD"}};
    for (const auto& [kind, flag] : kinds) {
        const auto list = cat.List(kind);
        for (std::size_t i = 1; i < list.size(); ++i) {
            const rDeviceDescr& d = list[i].Data;
            if (d.DeviceClass != dcMessgeraet || d.DeviceId <= 0 || d.DeviceId > 99) continue;
            char nn[3];
            std::snprintf(nn, sizeof nn, "%02d", d.DeviceId);
            codes[fileSafe(d.Bezeichnung)].insert(std::string(nn) + flag);
        }
    }
    for (const auto& [type, groups] : codes) {
        // A cable in both wired lists under one id is one group with both flags.
        std::string run;
        std::set<std::string> done;
        for (const std::string& g : groups) {
            std::string group = g;
            const std::string nn = g.substr(0, 2);
            if (groups.count(nn + "10") && groups.count(nn + "01") &&
                (g.substr(2) == "10" || g.substr(2) == "01")) {
                if (done.count(nn)) continue;
                done.insert(nn);
                group = nn + "11";
            }
            run += (run.empty() ? "" : "_") + group;
        }
        const QString name = QString::fromStdString(type);
        if (!draw(name, 160, 120)
                 .save(dir.filePath(name + "_G_" + QString::fromStdString(run) + ".bmp"), "BMP") ||
            !draw(name, 80, 60).save(dir.filePath(name + "_K.bmp"), "BMP")) {
            std::fprintf(stderr, "cannot write the pictures of %s\n", type.c_str());
            return 1;
        }
    }
    return 0;
}
