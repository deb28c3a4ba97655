// The view's text as programs that paste take it.
#pragma once

#include "document.h"

#include <QString>

// The characters [start, start + length) of the document, clamped, each whole CR LF break as
// LF and the rest decoded as the view shows it. One pass, in time linear in the length.
QString ClipboardText(const TDocument& document, TCharPos start, TCharPos length);
