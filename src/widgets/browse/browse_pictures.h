// The pictures of the browsing panes: the folder tree's folders and the drive kinds. Each call
// makes a fresh picture (a pixmap needs the application object); the widgets keep their own.
#pragma once

#include "files/volume_list.h"

#include <QPixmap>

// 14 × 14: the leaf (a folder without known subfolders), with its dark magenta background
// turned transparent.
QPixmap LeafPicture();
QPixmap OpenFolderPicture();
QPixmap ClosedFolderPicture();
// 16 × 16, one per kind of volume.
QPixmap DrivePicture(TVolumeKind kind);
