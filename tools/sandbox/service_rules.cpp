/*
 * Answers which sizes, durations, ratios and resolutions a model id takes, from one table of
 * limits built on first use. service_model reduces an id to its family name and finds the row
 * listing that name; the pointer it returns is then handed to size_accepted, duration_accepted or
 * the two-argument resolution_accepted. The table is static and const once built, so these
 * pointers stay valid for the rest of the program. A new id needs a row whose names match what
 * family_of makes of it, or the lookup yields nullptr.
 */
#include "service_rules.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>

namespace sandbox {

namespace {

// Taking unsigned char keeps std::tolower defined for bytes above 127, which a prompt in UTF-8
// Chinese is full of.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The shared base of the rows bounded by pixel count: 16:1 at most, groups allowed, 14 references.
// A row that differs must override these after the call, as the loop in rows() does.
ServiceModel seedream(const std::string& family, std::vector<std::string> presets,
                      long long min_pixels, long long max_pixels) {
  ServiceModel m;
  m.family = family;
  m.presets = std::move(presets);
  m.custom_size = true;
  m.min_pixels = min_pixels;
  m.max_pixels = max_pixels;
  m.max_aspect = 16;
  m.group = true;
  m.image_references = 14;
  return m;
}

// Sets the fields common to the video rows. references counts images alone; reference videos and
// audio stay 0 unless seedance2 sets them.
ServiceModel seedance(const std::string& family, int min_s, int max_s, bool auto_duration,
                      bool audio, bool last_frame, int references) {
  ServiceModel m;
  m.family = family;
  m.video = true;
  m.min_seconds = min_s;
  m.max_seconds = max_s;
  m.auto_duration = auto_duration;
  m.audio = audio;
  m.last_frame = last_frame;
  m.video_references = references;
  return m;
}

// families holds each name the row answers to, spelled as family_of returns it: lower case, no
// vendor prefix, no six-digit date. A name in another form would never match.
struct Row {
  std::vector<std::string> families;
  ServiceModel model;
};

// The lambda runs once, on the first call. Inside it the order of the pushes matters, because
// later lines adjust earlier rows by position.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = [] {
    std::vector<Row> t;
    t.push_back({{"seedream-5-0-lite", "seedream-5-0"},
                 seedream("seedream-5-0-lite", {"2k", "3k", "4k"}, 3686400, 10404496)});
    t.push_back({{"seedream-4-5"}, seedream("seedream-4-5", {"2k", "4k"}, 3686400, 16777216)});
    t.push_back({{"seedream-4-0"}, seedream("seedream-4-0", {"1k", "2k", "4k"}, 921600, 16777216)});
    ServiceModel t2i;
    t2i.family = "seedream-3-0-t2i";
    t2i.custom_size = true;
    t2i.min_side = 512;
    t2i.max_side = 2048;
    t.push_back({{"seedream-3-0-t2i", "seedream-3-0"}, t2i});
    ServiceModel edit;
    edit.family = "seededit-3-0-i2i";
    edit.presets = {"adaptive"};
    edit.image_references = 1;
    t.push_back({{"seededit-3-0-i2i", "seededit-3-0"}, edit});
    t.push_back({{"seedance-1-5-pro"}, seedance("seedance-1-5-pro", 4, 12, true, true, true, 0)});
    t.push_back({{"seedance-1-0-pro-fast"},
                 seedance("seedance-1-0-pro-fast", 2, 12, false, false, false, 0)});
    t.push_back({{"seedance-1-0-pro"}, seedance("seedance-1-0-pro", 2, 12, false, false, true, 0)});
    t.push_back({{"seedance-1-0-lite-t2v"},
                 seedance("seedance-1-0-lite-t2v", 2, 12, false, false, false, 0)});
    t.push_back({{"seedance-1-0-lite-i2v"},
                 seedance("seedance-1-0-lite-i2v", 2, 12, false, false, true, 4)});
    // The winter's models: sizes of their own, no group, up to 10 references.
    for (const char* family : {"seedream-5-5", "seedream-5-0-pro", "seedream-5-0-flash"}) {
      ServiceModel m = seedream(family, {"1k", "1.5k", "2k"}, 921600, 4624220);
      m.group = false;
      m.image_references = 10;
      m.png = true;
      // The std::string makes this compare text; two const char pointers would be compared by
      // address.
      m.transparent = std::string(family) == "seedream-5-5";
      m.optimize_modes = {"standard"};
      if (std::string(family) == "seedream-5-0-pro") {
        m.optimize_modes.push_back("fast");
        // Since the presets' revision in August 2026, "temporarily unavailable".
        m.withdrawn = {"2848x1600", "1600x2848", "3136x1344"};
      }
      // The subscription plan names 5.5 without a date: "doubao-seedream-5.5".
      if (std::string(family) == "seedream-5-5") {
        t.push_back({{family, "seedream-5.5"}, m});
      } else {
        t.push_back({{family}, m});
      }
    }
    // This reference holds only until the next push_back, which may move the vector's storage, so
    // its edits are finished before more rows are added.
    ServiceModel& lite = t.front().model;
    lite.png = true;
    lite.web_search = true;
    lite.optimize_modes = {"standard"};
    // Positions count from 0 in push order: 0 is 5.0 lite, 3 is 3.0 t2i, 4 is seededit and 5 is
    // 1.5 pro. A row inserted above them shifts these indices and would give the modes or drafts
    // to the wrong model.
    t[1].model.optimize_modes = {"standard"};          // 4.5
    t[2].model.optimize_modes = {"standard", "fast"};  // 4.0
    t[5].model.drafts = true;                          // 1.5 pro
    // The base for the 2.x rows: at least 4 seconds, with -1, sound and a last frame allowed and
    // omni on. Rows that differ switch flags off afterwards. clips bounds the reference clips'
    // total length in seconds, not the result's.
    auto seedance2 = [](const char* family, int max_s, int images, int videos, int audios,
                        double clips) {
      ServiceModel m = seedance(family, 4, max_s, true, true, true, images);
      m.reference_videos = videos;
      m.reference_audios = audios;
      m.clip_min_seconds = 1.8;
      m.clips_max_seconds = clips;
      m.omni = true;
      return m;
    };
    ServiceModel v20 = seedance2("seedance-2-0", 15, 9, 3, 3, 15);
    v20.priority = true;
    v20.four_k = true;
    v20.omni = false;  // reference media without a task type: that is the 2.5 series'

    t.push_back({{"seedance-2-0", "seedance-2-0-pro"}, v20});
    ServiceModel fast = seedance2("seedance-2-0-fast", 15, 9, 3, 3, 15);
    fast.priority = true;
    fast.low_res_only = true;
    fast.omni = false;
    t.push_back({{"seedance-2-0-fast"}, fast});
    ServiceModel mini = seedance2("seedance-2-0-mini", 15, 9, 3, 3, 15);
    mini.omni = false;
    mini.low_res_only = true;
    t.push_back({{"seedance-2-0-mini"}, mini});
    ServiceModel v25 = seedance2("seedance-2-5", 30, 30, 10, 10, 30);
    v25.lone_audio = true;
    v25.drafts = true;
    // Undoes the true that seedance2 passed, so duration_accepted refuses "-1" here and takes 4 to
    // 30.
    v25.auto_duration = false;
    v25.adaptive_frames = true;
    t.push_back({{"seedance-2-5", "seedance-2.5"}, v25});
    ServiceModel flash = seedance2("seedance-2-5-flash", 30, 10, 5, 5, 30);
    flash.lone_audio = true;
    flash.low_res_only = true;
    flash.auto_duration = false;
    flash.adaptive_frames = true;
    t.push_back({{"seedance-2-5-flash"}, flash});
    return t;
  }();
  return table;
}

// "doubao-seedance-1-5-pro-251215" -> "seedance-1-5-pro".
std::string family_of(const std::string& id) {
  std::string f = lower(id);
  // Each prefix is tried once, at the start only, and after lowering, so "Doubao-" is removed as
  // well.
  for (const char* vendor : {"doubao-", "dreamina-", "dola-"}) {
    if (f.rfind(vendor, 0) == 0) f = f.substr(std::char_traits<char>::length(vendor));
  }
  // Exactly six digits after a hyphen count as a date, and their value is not checked.
  // "seedance-2-5" has no such tail and passes through whole.
  static const std::regex dated("^(.*)-\\d{6}$");
  std::smatch m;
  if (std::regex_match(f, m, dated)) f = m[1];
  return f;
}

// At most six digits a side keeps std::stoll from overflowing and the product w * h below 10^12.
// "1024x768", "1024 X 768" and "1024*768" all give {1024, 768}; other text gives nullopt.
std::optional<std::pair<long long, long long>> wxh(const std::string& size) {
  static const std::regex pattern("^\\s*(\\d{1,6})\\s*[xX*]\\s*(\\d{1,6})\\s*$");
  std::smatch m;
  if (!std::regex_match(size, m, pattern)) return std::nullopt;
  return std::make_pair(std::stoll(m[1]), std::stoll(m[2]));
}

}  // namespace

// Only a list: service_model does not consult it, and also resolves ids absent here, such as
// "seedream-5-0-lite".
const std::vector<std::string>& listed_model_ids() {
  static const std::vector<std::string> ids{
      "seededit-3-0-i2i-250628",
      "seedream-5-0-260128",
      "seedream-4-5-251128",
      "seedream-4-0-250828",
      "seedream-3-0-t2i-250415",
      "seedance-1-5-pro-251215",
      "seedance-1-0-pro-fast-251015",
      "seedance-1-0-pro-250528",
      "seedance-1-0-lite-t2v-250428",
      "seedance-1-0-lite-i2v-250428",
      "dreamina-seedance-2-0-260128",
      "seedream-5-5-261028",
      "seedream-5-0-pro-260628",
      "seedream-5-0-flash-260915",
      "dreamina-seedance-2-0-fast-260128",
      "dreamina-seedance-2-0-mini-260615",
      "dreamina-seedance-2-5-260628",
      "dreamina-seedance-2-5-flash-261115",
  };
  return ids;
}

// These carry no date and write the version with a dot, so they resolve only through the
// "seedream-5.5" and "seedance-2.5" names in rows().
const std::vector<std::string>& plan_model_ids() {
  static const std::vector<std::string> ids{"doubao-seedream-5.5", "doubao-seedance-2.5"};
  return ids;
}

const ServiceModel* service_model(const std::string& id) {
  const std::string family = family_of(id);
  for (const Row& r : rows()) {
    // Whole names are compared, not prefixes, so "seedance-1-0-pro-fast" cannot fall into the row
    // of "seedance-1-0-pro".
    if (std::find(r.families.begin(), r.families.end(), family) != r.families.end())
      return &r.model;
  }
  return nullptr;
}

// Preset words are tried first and skip the numeric rules; "2K" matches because the presets are
// stored in lower case. A model without custom_size, such as seededit, takes nothing else.
bool size_accepted(const ServiceModel& m, const std::string& size) {
  const std::string word = lower(size);
  if (std::find(m.presets.begin(), m.presets.end(), word) != m.presets.end()) return true;
  if (!m.custom_size) return false;
  const auto px = wxh(size);
  if (!px) return false;
  const auto [w, h] = *px;
  for (const std::string& gone : m.withdrawn) {
    // Comparing parsed pairs rather than text also refuses "2848*1600". At 4,556,800 pixels that
    // size would otherwise pass the 4,624,220 limit.
    if (wxh(gone) == px) return false;
  }
  if (m.min_pixels > 0 && (w * h < m.min_pixels || w * h > m.max_pixels)) return false;
  if (m.min_side > 0 && (std::min(w, h) < m.min_side || std::max(w, h) > m.max_side)) return false;
  // Multiplying avoids the rounding of a division, and exactly 16:1 passes. For seedream-4-0,
  // 4096x256 is accepted, while 4112x256 fails since 4112 > 4096.
  if (m.max_aspect > 0 && (w > h * m.max_aspect || h > w * m.max_aspect)) return false;
  return true;
}

bool duration_accepted(const ServiceModel& m, const std::string& duration) {
  long long s = 0;
  try {
    size_t used = 0;
    s = std::stoll(duration, &used);
    // stoll stops at the first character it cannot use, so "5.0" reads as 5 with one character
    // used and is refused here. Quoted text or a number too large throws and is refused below.
    if (used != duration.size()) return false;
  } catch (const std::exception&) {
    return false;
  }
  // -1 must be settled before the range check, which would refuse it for every model.
  if (s == -1) return m.auto_duration;
  return s >= m.min_seconds && s <= m.max_seconds;
}

// Matches exactly, unlike the resolutions: "Adaptive" is refused.
bool ratio_accepted(const std::string& ratio) {
  static const std::vector<std::string> ratios{"16:9", "9:16", "1:1",     "4:3",
                                               "3:4",  "21:9", "adaptive"};
  return std::find(ratios.begin(), ratios.end(), ratio) != ratios.end();
}

bool resolution_accepted(const std::string& resolution) {
  const std::string r = lower(resolution);
  return r == "480p" || r == "720p" || r == "1080p";
}

// Edit words win over extend words: "extend the clip and add rain" gives "edit". The English verbs
// must stand as whole words, so "adds" counts but "address" does not; the Chinese ones match
// anywhere, as that text has no spaces to mark word bounds.
std::string task_type_of_words(const std::string& prompt) {
  const std::string text = lower(prompt);
  static const std::regex edit_words(
      "\\b(add|remove|replace|change)(s|d|ed)?\\b|换成|替换|改成|去掉|删除|添加");
  static const std::regex extend_words("\\b(extend|continue)(s|d|ed)?\\b|延长|续写");
  if (std::regex_search(text, edit_words)) return "edit";
  if (std::regex_search(text, extend_words)) return "extend";
  return "";
}

// low_res_only is decided first, so four_k has no effect on a model that sets both. Otherwise the
// model-independent list applies, plus "4k" where allowed.
bool resolution_accepted(const ServiceModel& m, const std::string& resolution) {
  const std::string r = lower(resolution);
  if (m.low_res_only) return r == "480p" || r == "720p";
  return resolution_accepted(r) || (m.four_k && r == "4k");
}

}  // namespace sandbox
