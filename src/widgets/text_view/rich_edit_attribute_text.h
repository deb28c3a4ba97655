// Text attributes as the accessibility bridges read them, in IAccessible2's notation.
#pragma once

#include "text_attributes.h"

#include <QColor>
#include <QString>

// The attributes of a character as IAccessible2 writes them ("font-family:\"Courier New\";
// font-size:10pt;font-weight:bold;...;color:rgb(85,166,168);background-color:rgb(0,0,0);"),
// with the underline and strike-out names the bridges translate. The colours are resolved
// already; an empty family leaves font-family out.
QString FormatAttributes(const TTextAttributes& attributes, const QColor& foreground, const QColor& background,
                         const QString& family);
