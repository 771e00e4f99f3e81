// The program's model tables held against the service's rules as the
// sandbox plays them (written apart, from the service's documented limits):
// a rule entered wrong on one side shows here as a disagreement.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "service_rules.h"

using namespace lumitrel;

namespace {

// Tried on each image model besides its own choices. Several sizes sit next to each other, such as
// 2048x2048 and 2049x2048, or 4096x256 (a ratio of exactly 16) and 4097x256 (just above it), so
// that a limit one step off on one side shows as a disagreement.
const QStringList kSizes{"1K",        "2K",        "3K",        "4K",        "adaptive",
                         "1024x1024", "768x1024",  "512x512",   "511x512",   "2048x2048",
                         "2049x2048", "1280x720",  "2048x128",  "4096x256",  "4097x256",
                         "3840x2160", "4096x4096", "3225x3225", "3226x3226", "1920x1920",
                         "960x960",   "2560x1440", "2848x1600", "3136x1344", "4096x4096"};

// Every id a site lists, in both site forms, and the model each names.
QStringList listed_ids() {
  // Each id is followed by its site form. Where both forms are equal the id appears twice, which
  // merely repeats its checks.
  QStringList ids;
  for (const QString& mode : MODES) {
    for (const QString& m : mode_models(mode))
      ids << m << normalize_model_for_site(mode, m, DEFAULT_BASE_URL);
  }
  return ids;
}

}  // namespace

TEST(ServiceRules, TheSitesListWhatTheProgramOffers) {
  // The comparison runs one way: an id that the sandbox lists and the program does not offer is no
  // failure.
  QStringList sandbox;
  for (const std::string& id : sandbox::listed_model_ids()) sandbox << QString::fromStdString(id);
  for (const QString& mode : MODES) {
    for (const QString& m : mode_models(mode)) EXPECT_TRUE(sandbox.contains(m)) << m.toStdString();
  }
}

TEST(ServiceRules, ImageSizesAgree) {
  for (const QString& id : listed_ids()) {
    const ModelRules* ours = model_rules(id);
    const sandbox::ServiceModel* theirs = sandbox::service_model(id.toStdString());
    // Both lookups give pointers that are read below, so an id unknown to either side ends the
    // test here.
    ASSERT_NE(ours, nullptr) << id.toStdString();
    ASSERT_NE(theirs, nullptr) << id.toStdString();
    // The two sides must agree on the kind first, as the sandbox's flag alone then decides which
    // half of our rules is read.
    ASSERT_EQ(ours->mode == MODE_VIDEO, theirs->video) << id.toStdString();
    if (theirs->video) continue;
    EXPECT_EQ(ours->image.group, theirs->group) << id.toStdString();
    EXPECT_EQ(ours->image.max_references, theirs->image_references) << id.toStdString();
    // The model's own choices join the fixed list, so each size the program offers is put to the
    // sandbox too.
    for (const QString& size : kSizes + size_choices(*ours)) {
      // An empty refusal means accepted. Comparing the two verdicts catches a limit that is too
      // wide as well as one that is too narrow.
      EXPECT_EQ(size_refusal(*ours, size).isEmpty(),
                sandbox::size_accepted(*theirs, size.toStdString()))
          << id.toStdString() << " " << size.toStdString();
    }
  }
}

TEST(ServiceRules, VideoChoicesAgree) {
  for (const QString& id : listed_ids()) {
    const ModelRules* ours = model_rules(id);
    const sandbox::ServiceModel* theirs = sandbox::service_model(id.toStdString());
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(theirs, nullptr);
    if (!theirs->video) continue;
    EXPECT_EQ(ours->video.audio, theirs->audio) << id.toStdString();
    EXPECT_EQ(ours->video.last_frame, theirs->last_frame) << id.toStdString();
    EXPECT_EQ(ours->video.max_references, theirs->video_references) << id.toStdString();
    // Whatever the program offers, the service takes; what it refuses, the
    // service refuses too ("-1", the model's own choice, is never offered).
    for (int s = 0; s <= 20; ++s) {
      EXPECT_EQ(duration_refusal(*ours, QString::number(s)).isEmpty(),
                sandbox::duration_accepted(*theirs, std::to_string(s)))
          << id.toStdString() << " " << s << " s";
    }
    // Ratios and resolutions are tested in one direction here: what is offered must be accepted.
    for (const QString& ratio : ratio_choices(*ours, true))
      EXPECT_TRUE(sandbox::ratio_accepted(ratio.toStdString())) << ratio.toStdString();
    for (const QString& res : ours->video.resolutions)
      EXPECT_TRUE(sandbox::resolution_accepted(*theirs, res.toStdString())) << res.toStdString();
    // Two values that must fail, so that a sandbox accepting whatever it is given could not pass
    // the one-way checks above.
    EXPECT_FALSE(sandbox::ratio_accepted("2:1"));
    EXPECT_FALSE(sandbox::resolution_accepted("4k"));
  }
}

// This winter's rules: what each side says a model takes of the newer options.
TEST(ServiceRules, TheNewerOptionsAgree) {
  for (const QString& id : listed_ids()) {
    const ModelRules* ours = model_rules(id);
    const sandbox::ServiceModel* theirs = sandbox::service_model(id.toStdString());
    ASSERT_NE(ours, nullptr) << id.toStdString();
    ASSERT_NE(theirs, nullptr) << id.toStdString();
    const std::string name = id.toStdString();
    // Image models end their turn inside this branch, so the video comparisons below run for video
    // models alone.
    if (!theirs->video) {
      EXPECT_EQ(ours->image.output_formats.contains("png"), theirs->png) << name;
      EXPECT_EQ(ours->image.transparent, theirs->transparent) << name;
      EXPECT_EQ(ours->image.web_search, theirs->web_search) << name;
      QStringList modes;
      for (const std::string& m : theirs->optimize_modes) modes << QString::fromStdString(m);
      // List equality includes the order, so the same modes in another order count as a
      // disagreement.
      EXPECT_EQ(ours->image.optimize_modes, modes) << name;
      continue;
    }
    const VideoRules& v = ours->video;
    EXPECT_EQ(v.max_ref_videos, theirs->reference_videos) << name;
    EXPECT_EQ(v.max_ref_audios, theirs->reference_audios) << name;
    EXPECT_DOUBLE_EQ(v.ref_each_min_seconds, theirs->clip_min_seconds) << name;
    EXPECT_DOUBLE_EQ(v.ref_total_max_seconds, theirs->clips_max_seconds) << name;
    EXPECT_EQ(v.audio_alone, theirs->lone_audio) << name;
    EXPECT_EQ(v.draft, theirs->drafts) << name;
    EXPECT_EQ(v.priority, theirs->priority) << name;
    // Our side has no flag for this: a list of task types that is not empty says the same.
    EXPECT_EQ(!v.task_types.isEmpty(), theirs->omni) << name;
    EXPECT_EQ(v.adaptive_frames, theirs->adaptive_frames) << name;
    // This goes through the program's whole list of resolutions, so one that the service takes and
    // our model lacks fails here, unlike in VideoChoicesAgree.
    for (const QString& res : VIDEO_RESOLUTIONS) {
      EXPECT_EQ(v.resolutions.contains(res),
                sandbox::resolution_accepted(*theirs, res.toStdString()))
          << name << " " << res.toStdString();
    }
  }
}
