/*
 * Gathers the reference clips of the attempts a video plan will make, one set per item or table
 * row, or one for the whole plan. The sets are then gone through in order, sharing one map of
 * measured links, and the first set its model's rules refuse ends the check. Otherwise the largest
 * total of video seconds in a set is returned, provided no length is missing.
 */
#include "engine/run/clip_check.h"
#include "catalogue/tx.h"

#include <map>

#include "catalogue/model_rules.h"
#include "client/log_text.h"
#include "engine/form/model_choices.h"
#include "engine/inputs/media_probe.h"

namespace lumitrel {

namespace {

// The reference clips of one attempt, with its model.
struct ClipSet {
  QString model, task_type, where;
  QStringList videos, audios;
};

ClipSet clips_of(const PlannedAttempt& a, const LiveSettings& live, const QString& where) {
  ClipSet s{a.model, a.inputs.task_type, where, {}, {}};
  for (qsizetype i = 0; i < a.inputs.images.size(); ++i) {
    // A role list shorter than the images yields an empty role here, so that input counts as no
    // clip.
    const QString role = a.inputs.roles.value(i);
    if (role == kRoleReferenceVideo) s.videos << a.inputs.images[i];
    if (role == kRoleReferenceAudio) s.audios << a.inputs.images[i];
  }
  // A recorded attempt keeps its own clips and task type; the form's present values must not leak
  // into it.
  if (!a.recorded) {
    // What the attempt adds from the form as it begins (a table row names its own clips).
    if (a.inputs.table_row == 0) {
      s.videos += media_links(live.video_ref_videos.text());
      s.audios += media_links(live.video_ref_audios.text());
    }
    if (s.task_type.isEmpty()) s.task_type = live.video_task_type.text().trimmed().toLower();
  }
  return s;
}

}  // namespace

ClipCheck check_reference_clips(const RunPlan& plan, const LiveSettings& live,
                                const std::atomic<bool>* cancel,
                                const std::function<void(const QString&)>& log) {
  ClipCheck out;
  if (plan.mode != MODE_VIDEO || plan.total == 0) return out;
  std::vector<ClipSet> sets;
  if (!plan.items.empty()) {
    for (qint64 k = 0; k < static_cast<qint64>(plan.items.size()); ++k) {
      const PlannedAttempt a = planned_attempt(plan, k);
      // An item that already has a task id is left out, so its clips are neither measured nor able
      // to refuse the run.
      if (a.task_id.isEmpty()) sets.push_back(clips_of(a, live, QString()));
    }
  } else if (plan.table) {
    for (size_t r = 0; r < plan.table->rows.size(); ++r) {
      // The row's first attempt stands for all its repeats.
      const PlannedAttempt a = planned_attempt(plan, plan.table_starts[r]);
      sets.push_back(clips_of(a, live, tx("第 %1 行：").arg(plan.table->rows[r].row)));
    }
  } else {
    sets.push_back(clips_of(planned_attempt(plan, 0), live, QString()));
  }
  std::map<QString, std::optional<double>> measured;
  bool all_known = true;
  double most_video = 0;
  for (const ClipSet& s : sets) {
    if (s.videos.isEmpty() && s.audios.isEmpty()) continue;
    const ModelRules* rules = model_rules(s.model);
    auto seconds = [&](const QStringList& links) {
      std::vector<double> out_seconds;
      for (const QString& link : links) {
        auto it = measured.find(link);
        if (it == measured.end()) {
          std::optional<double> value;
          if (static_cast<int>(measured.size()) < kMaxMeasuredClips) {
            QString why;
            value = clip_seconds(link, cancel, &why);
            if (value) {
              log(tx("参考片段 %1：%2 秒")
                      .arg(cut_text(link, 120), QString::number(*value, 'f', 1)));
            } else {
              log(tx("未能测得参考片段 %1 的时长（%2），由服务检查").arg(cut_text(link, 120), why));
            }
          }
          // Failures and links past the cap are stored too, as empty values, so a repeated link is
          // neither tried nor logged again.
          it = measured.emplace(link, value).first;
        }
        if (!it->second) all_known = false;
        // -1 marks an unknown length and keeps the list in step with the links. Clips of 4 s and
        // unknown give {4, -1}, which sum to 4 below.
        out_seconds.push_back(it->second.value_or(-1));
      }
      return out_seconds;
    };
    const std::vector<double> videos = seconds(s.videos), audios = seconds(s.audios);
    double sum = 0;
    for (double v : videos) sum += std::max(0.0, v);
    most_video = std::max(most_video, sum);
    if (rules) {
      if (const QString why = clip_seconds_refusal(*rules, videos, audios, s.task_type);
          !why.isEmpty()) {
        out.refusal = s.where + why;
        return out;
      }
    }
    // A cancelled check returns neither refusal nor seconds, so the caller has to look at `cancel`
    // itself.
    if (cancel && cancel->load()) return out;
  }
  // One unknown length, even of an audio clip, leaves this unset; a video plan without clips gets
  // 0.
  if (all_known) out.input_video_seconds = most_video;
  return out;
}

}  // namespace lumitrel
