#pragma once

#include <QString>

namespace tarrow {

// The playing time of an Ogg Opus file in seconds, from its last page's granule position less the
// pre-skip; 0 when the file cannot be read as Ogg Opus.
double oggOpusDurationSeconds(const QString& path);

} // namespace tarrow
