// The browsing panes' pictures, drawn as XPM in resources/ and built into the program.
#include "browse/browse_pictures.h"

#include <QColor>
#include <QImage>

namespace {
#include "resources/drive_fixed.xpm"
#include "resources/drive_network.xpm"
#include "resources/drive_optical.xpm"
#include "resources/drive_ram.xpm"
#include "resources/drive_removable.xpm"
#include "resources/folder_closed.xpm"
#include "resources/folder_open.xpm"
#include "resources/leaf.xpm"

// The leaf keeps its background colour in the picture itself, as a bitmap would; every
// pixel of that colour is drawn transparent.
QPixmap WithTransparentColour(const char* const xpm[], QColor transparent)
{
    QImage image = QImage(xpm).convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] | 0xff000000u) == key)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return QPixmap::fromImage(image);
}

}  // namespace

QPixmap LeafPicture()
{
    return WithTransparentColour(leaf_xpm, QColor(123, 0, 123));
}

QPixmap OpenFolderPicture()
{
    return QPixmap(folder_open_xpm);
}

QPixmap ClosedFolderPicture()
{
    return QPixmap(folder_closed_xpm);
}

QPixmap DrivePicture(TVolumeKind kind)
{
    switch (kind) {
    case TVolumeKind::Removable:
        return QPixmap(drive_removable_xpm);
    case TVolumeKind::Optical:
        return QPixmap(drive_optical_xpm);
    case TVolumeKind::Network:
        return QPixmap(drive_network_xpm);
    case TVolumeKind::Ram:
        return QPixmap(drive_ram_xpm);
    case TVolumeKind::Fixed:
        break;
    }
    return QPixmap(drive_fixed_xpm);
}
