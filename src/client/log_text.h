// Making outside text safe for a log line: what a server or a file says can
// neither start a line of its own nor show the key.
#pragma once

#include <QString>

namespace lumitrel {

// Line breaks, tabs, other control characters and text-direction overrides
// each become one space, so outside text always stays inside its own line.
QString strip_controls(const QString& text);

// For a table or a page, where a line break may stay: each control
// character other than a line break or a tab (an ESC that would colour a
// terminal, a C1 control) and each text-direction override or isolate
// (U+202E that shows a name backwards) becomes a visible "[U+XXXX]".
QString visible_controls(const QString& text);

// The key in any form KeyMask knows (escaped, encoded, a piece of it), a
// piece of 8 characters or more where the text was cut inside the key, and
// the value of any "Bearer …" become "***".
QString mask_secrets(const QString& text, const QString& key);

// An inline image ("data:image/png;base64,…") keeps its type, not its bytes.
QString hide_inline_images(const QString& text);

// All of the above: what every logged string goes through.
QString log_safe(const QString& text, const QString& key);

// At most n characters; a cut text ends with "…".
QString cut_text(const QString& text, qsizetype n);

}  // namespace lumitrel
