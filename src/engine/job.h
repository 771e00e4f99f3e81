#pragma once

#include <QString>
#include <optional>

namespace lumitrel {

// One unit of work of a run.
struct Job {
  QString mode;
  QString prompt;                    // may be empty only for image-edit jobs
  std::optional<QString> image_url;  // edit source, or first frame of image-to-video
  std::optional<QString> mask_url;   // edit jobs only, the same for every job of a run
  bool operator==(const Job&) const = default;
};

}  // namespace lumitrel
