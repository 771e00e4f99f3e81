// The form's model-dependent choices held against what the model accepts:
// stored values it refuses give way to its defaults, and a run whose choices
// it would refuse is stopped before anything is sent.
#pragma once

#include <QString>
#include <QStringList>

#include "catalogue/model_rules.h"
#include "engine/form/form.h"

namespace lumitrel {

// Replaces the current mode's choices that its model refuses (size; video
// duration, ratio, resolution) with the model's defaults. Returns one log
// line per replacement ("尺寸 1024x1024 不适用于 seedream-5-0-lite，已改为 2K").
// A model the table does not know changes nothing.
QStringList fit_choices_to_model(Form& form);

// Why the form's choices cannot be sent to its model, or empty. For the
// "参数错误" box before a run.
QString choices_refusal(const Form& form);

// Links typed into a reference field: one a line, or apart by spaces or commas.
QStringList media_links(const QString& typed);

// The form's newer image options and video media, as the checks take them.
ImageOptions image_options_of(const Form& form);
// `frames`: the run sends a first frame (image-to-video from the form's list).
VideoMedia video_media_of(const Form& form, bool frames);

// The size an image request of `mode` sends to `model` for the typed `size`:
// an empty one becomes the model's default, an edit with a model that takes
// no "adaptive" sends a size the model takes.
QString request_size(const QString& mode, const QString& model, const QString& size);

}  // namespace lumitrel
