// The maker's texts that the caption, the welcome text and the About box share.
#pragma once

#include <QString>

inline const QString kMakerNotice = QStringLiteral("(C) 2026 Ondrivel developers");
inline const QString kMakerHomePage = QStringLiteral("https://ondrivel.example/");
