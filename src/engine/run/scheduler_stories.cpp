// The scheduler's part in a run of stories: what a shot opens on, its
// keyframe, the picks and waits it tells, and the stories joined at the end.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "catalogue/tx.h"
#include "client/ark_error.h"
#include "client/local_clock.h"
#include "client/log_text.h"
#include "engine/run/run_records.h"
#include "engine/run/scheduler.h"
#include "engine/run/story_join.h"

namespace lumitrel {

void Scheduler::open_shot(Attempt& a, const QString& saved) {
  // A file of the output folder, named so that it reads as one wherever the folder is.
  const QString image = QFileInfo(saved).absoluteFilePath();
  // A retried shot's record names the first frame it had: this one replaces it.
  for (qsizetype i = a.in.images.size() - 1; i >= 0; --i) {
    if (a.in.roles.value(i) == kRoleFirst) {
      a.in.images.removeAt(i);
      if (i < a.in.roles.size()) a.in.roles.removeAt(i);
    }
  }
  // Beside a last frame of its own the opening is the first of two frames.
  if (!a.in.images.isEmpty()) {
    a.in.images.prepend(image);
    a.in.roles.prepend(kRoleFirst);
  } else {
    a.in.source = image;
  }
}

QString Scheduler::keyframe_of(RunContext& run, ArkMediaClient& cli, const Attempt& a) {
  const RunPlan& plan = plan_;
  // Every take of the shot opens on the same keyframe: made once.
  std::lock_guard lock(keyframes_m_);
  const auto at = std::make_pair(a.in.story.story, a.in.story.shot);
  if (auto found = keyframes_.find(at); found != keyframes_.end()) return found->second;
  const QString p = QStringLiteral("[%1/%2] ").arg(a.idx).arg(plan.n);
  ImageRequest req;
  req.model = plan.keyframe_model;
  req.prompt = a.in.story.keyframe;
  if (const ModelRules* rules = model_rules(req.model)) req.size = rules->image.default_size;
  req.watermark = a.in.watermark;
  log(p + tx("生成关键帧（%1）：%2").arg(req.model, cut_text(req.prompt, 80)));
  // A paid image like any other: on disk before it is sent, so that a crash
  // while it is out shows a creation that may have been made.
  plan.journal->append(send_event(plan.run_id, a.idx, a.c, req.model,
                                  QUuid::createUuid().toString(QUuid::WithoutBraces),
                                  QDateTime::currentSecsSinceEpoch()),
                       true);
  // As every image request: a 429 is waited out, not taken for a failure.
  const ImageResult result = run.gate.create(p, run.log, [&] { return cli.generate_image(req); });
  const QString stem = QStringLiteral("%1_shot%2_keyframe")
                           .arg(story_stem(a.in.story.story))
                           .arg(a.in.story.shot, 2, 10, QLatin1Char('0'));
  QString path;
  if (result.url) {
    path = cli.download_url(*result.url, plan.outdir, stem, false);
  } else if (result.b64) {
    path = cli.save_b64_image(*result.b64, plan.outdir, stem);
  } else {
    throw ArkError(tx("接口成功但未找到图片结果"));
  }
  Usage usage;
  usage.images = 1;
  plan.spend(req.model, usage,
             cost_of(plan.prices, plan.base_url, req.model, usage, false, false, req.size));
  log(p + tx("关键帧已保存：") + path);
  keyframes_[at] = path;
  return path;
}

void Scheduler::tell_story_news() {
  const RunPlan& plan = plan_;
  for (const StoryBoard::Picked& pick : plan.board->take_new_picks()) {
    plan.journal->append(pick_event(plan.run_id, pick.story, pick.shot, pick.take), true);
    log(tx("故事“%1”镜头 %2 选用第 %3 条")
            .arg(cut_text(pick.story, 60))
            .arg(pick.shot)
            .arg(pick.take));
  }
  for (const StoryBoard::Awaiting& wait : plan.board->take_new_waits()) {
    log(tx("故事“%1”镜头 %2 的 %3 条已完成，等待选用：在结果库的故事视图中点“选用此条”，"
           "故事从选用的一条继续")
            .arg(cut_text(wait.story, 60))
            .arg(wait.shot)
            .arg(wait.files.size()));
    s_.post([e = &s_.events, wait] { e->storyAwaitsPick(wait.story, wait.shot, wait.files); });
  }
}

// The story's shots as a table of stories: each chosen take's prompt, opening,
// choices and seed, one row a shot.
QByteArray Scheduler::story_table(const StoryBoard::Cut& cut) {
  std::vector<StoryLine> lines;
  for (size_t i = 0; i < cut.shots.size(); ++i) {
    const AttemptInputs& in = cut.inputs[i];
    StoryLine line{cut.story, cut.shots[i], in.prompt,   in.story.opening, in.story.keyframe,
                   {},        {},           in.duration, in.ratio,         in.resolution,
                   in.seed};
    if (in.story.opening.isEmpty() && !in.source.isEmpty()) {
      line.images << in.source;
      line.roles << QString();
    }
    for (qsizetype r = 0; r < in.images.size(); ++r) {
      if (!in.story.opening.isEmpty() && in.roles.value(r) == kRoleFirst) continue;  // the opening
      line.images << in.images[r];
      line.roles << in.roles.value(r);
    }
    lines.push_back(std::move(line));
  }
  return write_story_table(lines);
}

void Scheduler::end_stories() {
  const RunPlan& plan = plan_;
  // What a join killed in an earlier run left: once a run of stories.
  clear_story_leftovers(plan.outdir);
  tell_story_news();
  // Shots never begun are owed: a retry makes them, from where the story stands.
  const std::vector<qint64> owed = plan.board->never_started();
  if (plan.board->drafts_only() && !s_.stop.is_set() && !s_.abort)
    log(
        tx("草稿已完成：在任务表的“选用”列写明每个镜头用哪一条，再运行同一表做成片"
           "（已做的草稿不再付费）"));
  for (const qint64 k : owed) {
    const PlannedAttempt p = planned_attempt(plan, k);
    const QString now = journal_time(local_now());
    plan.journal->append(
        start_event(plan.run_id, p.job, p.rep, start_inputs(p.inputs, plan.mode, true), p.task_id));
    AttemptRecord record;
    record.run = plan.run_id;
    record.mode = plan.mode;
    record.model = p.model;
    record.job = p.job;
    record.rep = p.rep;
    record.inputs = p.inputs;
    record.state = attempt_state::kStopped;
    record.error = tx("未开始（运行已停止）");
    record.start = record.end = now;
    record.task_id = p.task_id;
    Json line = attempt_event(record);
    mask_json_strings(line, s_.key);
    plan.journal->append(std::move(line));
  }
  if (s_.abort || s_.stop.is_set()) return;
  for (const StoryBoard::Short& story : plan.board->short_stories()) {
    QStringList have;
    for (const int shot : story.have) have << QString::number(shot);
    log(tx("故事“%1”未合成：%2 个镜头中只有 %3 个已完成（%4）；运行故事表可把缺少的镜头做完")
            .arg(cut_text(story.story, 60))
            .arg(story.of)
            .arg(story.have.size())
            .arg(have.isEmpty() ? tx("无") : tx("镜头 ") + have.join(tx("、"))));
  }
  for (const StoryBoard::Cut& cut : plan.board->complete_stories()) {
    if (!cut.fresh) continue;
    const QByteArray table = story_table(cut);
    log(tx("合成故事“%1”：%2 个镜头").arg(cut_text(cut.story, 60)).arg(cut.clips.size()));
    const StoryJoinResult joined = join_story(
        plan.outdir, cut.story, cut.clips, cut.shots,
        QString::fromUtf8(table.mid(3)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
        &s_.abort);
    if (joined.file.isEmpty()) {
      log(tx("故事“%1”未能合成：%2").arg(cut_text(cut.story, 60), joined.error));
      continue;
    }
    Json story_line = story_event(plan.run_id, cut.story, joined.file, cut.clips);
    s_.post([e = &s_.events, story_line] { e->storyJoined(story_line); });
    plan.journal->append(std::move(story_line), true);
    plan.joined_stories[cut.story] = QFileInfo(joined.file).fileName();
    // Beside it, the story as a table that makes it again (the seeds of the chosen takes).
    QSaveFile csv(
        QDir(plan.outdir)
            .filePath(QFileInfo(joined.file).completeBaseName() + QStringLiteral(".csv")));
    if (csv.open(QIODevice::WriteOnly)) {
      csv.write(table);
      if (!csv.commit()) log(tx("故事表未能写入：") + csv.fileName());
    }
    log(tx("故事完成：%1（%2 个镜头，共 %3 秒%4）")
            .arg(joined.file)
            .arg(cut.clips.size())
            .arg(joined.seconds, 0, 'f', 1)
            .arg(joined.copied ? tx("，无损拼接") : tx("，已重新编码")));
    s_.post([e = &s_.events, file = joined.file] { e->showVideoPreview(file); });
  }
}

}  // namespace lumitrel
