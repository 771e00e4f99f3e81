#pragma once

#include <QByteArray>
#include <QString>

namespace lumitrel {

// One unit of work of a run. A batch may hold a million of them, so the record
// is small: the run, not each job, carries the mode and the edit mask, and the
// source stays in UTF-8 (half the size of the same link as a QString).
struct Job {
  QString prompt;     // may be empty only for image-edit jobs
  QByteArray source;  // edit source or first frame of image-to-video, UTF-8; empty: none
  QString source_text() const { return QString::fromUtf8(source); }
  bool operator==(const Job&) const = default;
};

}  // namespace lumitrel
