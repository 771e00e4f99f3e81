#include "engine/run/attempt_runner.h"
#include "catalogue/tx.h"

#include "engine/records/error_advice.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

#include "catalogue/catalogue.h"
#include "client/json_util.h"
#include "client/log_text.h"
#include "client/result_file.h"
#include "engine/form/model_choices.h"
#include "engine/form/run_limits.h"
#include "engine/inputs/local_image.h"
#include "engine/inputs/task_table.h"
#include "engine/records/result_metadata.h"

namespace lumitrel {

qint64 random_seed() {
  return QRandomGenerator::global()->bounded(qint64{1}, qint64{2147483648LL});
}

QString Attempt::stem(const QString& prefix, const QString& tail,
                      const QString& name_template) const {
  // A table row's name: "{name}_{rep}_{seed}".
  if (!in.name.isEmpty())
    return QStringLiteral("%1_%2_%3").arg(in.name).arg(c, 2, 10, QLatin1Char('0')).arg(tail);
  if (name_template.trimmed().isEmpty()) return result_stem(prefix, idx, c, tail);
  // The user's names; a draft still says it is one.
  const bool draft = prefix == QStringLiteral("draft_");
  return template_stem(name_template,
                       {draft ? prefix : QString(), tail, in.source, in.prompt, model, idx, c});
}

void Attempt::pick_seed() {
  if (!same_seed || !in.seed) in.seed = random_seed();
}

QString Attempt::text(QString AttemptInputs::*field, const FormValue& value) {
  // A task table's row may have set it: the form's value fills only what it left empty.
  if (!recorded && (in.*field).isEmpty()) in.*field = value.text().trimmed();
  return in.*field;
}

double Attempt::number(double AttemptInputs::*field, const FormValue& value) {
  if (!recorded) in.*field = value.to_real();
  return in.*field;
}

bool Attempt::watermark(const FormValue& value) {
  if (!recorded) in.watermark = value.flag();
  return in.watermark;
}

QString Attempt::extra(const FormValue& value) {
  if (!recorded) in.extra_json = value.text();
  return in.extra_json;
}

namespace {

// The advanced JSON is merged over the request last: what it sets is what
// was sent, and the records (name, journal, CSV, metadata) say so.
void record_overrides(AttemptInputs& in, const Json& extra) {
  if (!extra.is_object()) return;
  auto text = [&](const char* key, QString& into) {
    const auto it = extra.find(key);
    if (it == extra.end()) return;
    if (it->is_string()) into = QString::fromStdString(it->get<std::string>());
    if (it->is_number()) into = QString::fromStdString(it->dump());
  };
  if (const auto it = extra.find("seed"); it != extra.end() && it->is_number_integer())
    in.seed = it->get<qint64>();
  text("prompt", in.prompt);
  text("size", in.size);
  text("negative_prompt", in.negative_prompt);
  text("resolution", in.resolution);
  text("ratio", in.ratio);
  text("aspect_ratio", in.ratio);
  text("duration", in.duration);
  if (const auto it = extra.find("guidance_scale"); it != extra.end() && it->is_number())
    in.guidance_scale = it->get<double>();
  if (const auto it = extra.find("strength"); it != extra.end() && it->is_number())
    in.strength = it->get<double>();
  if (const auto it = extra.find("watermark"); it != extra.end() && it->is_boolean())
    in.watermark = it->get<bool>();
  if (const auto it = extra.find("generate_audio"); it != extra.end() && it->is_boolean())
    in.audio = it->get<bool>();
}

Json merge_edit_specific(const Json& extra, double strength) {
  Json merged = Json::object();
  merged["strength"] = strength;
  merged["image_strength"] = strength;
  if (extra.is_object()) {
    for (const auto& [k, v] : extra.items()) merged[k] = v;
  }
  return merged;
}

}  // namespace

ArkMediaClient::Finish AttemptRunner::metadata_writer(const Attempt& a) const {
  if (!run_.live.write_metadata.flag()) return {};
  ResultRecord r;
  const QString key = run_.key;
  auto clean = [&key](const QString& text) { return mask_secrets(text, key); };
  r.prompt = clean(a.in.prompt);
  r.negative_prompt = clean(a.in.negative_prompt);
  r.model = a.model;
  r.mode = mode_of(a);
  r.size = mode_of(a) == MODE_VIDEO
               ? QStringList{a.in.resolution, a.in.ratio,
                             a.in.duration.isEmpty() ? QString() : a.in.duration + u's'}
                     .join(u' ')
                     .simplified()
               : a.in.size;
  // A local file's name is enough; a data URL is no source to show.
  r.source = a.in.source.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive)
                 ? QString()
                 : clean(a.in.source);
  r.run_id = run_.plan.run_id;
  r.seed = a.in.seed;
  r.revised_prompt = clean(a.revised_prompt);
  r.prompt_template = clean(a.in.prompt_template);
  // The CSV's separator: a file's field reads the same in every language.
  r.template_values = clean(a.in.template_values.join(u'；'));
  ArkMediaClient::Finish finish;
  // A JPEG takes its record as it is written: no second pass over the file.
  finish.splice = [r](std::string_view head) -> std::optional<ArkMediaClient::Finish::Splice> {
    auto segment = jpeg_xmp_segment(head, r);
    if (!segment) return std::nullopt;
    return ArkMediaClient::Finish::Splice{segment->at, std::move(segment->segment),
                                          segment->replace};
  };
  finish.whole = [this, r](const QString& temp_path) {
    const QString why = write_result_metadata(temp_path, r, &run_.abort);
    // Saved as the service sent it; said once a run.
    if (!why.isEmpty() && !run_.plan.metadata_failed.exchange(true))
      run_.log(tx("未能写入元数据（%1），结果按原样保存").arg(cut_text(why, 200)));
  };
  return finish;
}

QString AttemptRunner::free_stem(const Attempt& a, const QString& stem) const {
  // A fresh seed makes a name of its own; a fixed one (a table's, or a result
  // made again) would take the name of the file made before, and replace it.
  // A template may leave out the seed: its names repeat from run to run.
  if (!a.same_seed && a.in.name.isEmpty() && run_.plan.name_template.isEmpty()) return stem;
  const QDir dir(run_.plan.outdir);
  auto taken = [&dir](const QString& s) {
    const QString base = dir.filePath(sanitize_stem(s));
    for (const char* ext : {".jpg", ".png", ".webp", ".bin", ".mp4"}) {
      if (QFileInfo::exists(base + QLatin1String(ext))) return true;
    }
    return false;
  };
  if (!taken(stem)) return stem;
  for (int n = 2; n < 100000; ++n) {
    const QString next = stem + QStringLiteral("-%1").arg(n);
    if (!taken(next)) return next;
  }
  return stem;
}

QString AttemptRunner::prefix(const Attempt& a) const {
  return QStringLiteral("[%1/%2] ").arg(a.idx).arg(run_.plan.n);
}

const QString& AttemptRunner::mode_of(const Attempt& a) const {
  return a.result_mode.isEmpty() ? run_.plan.mode : a.result_mode;
}

void AttemptRunner::run(Attempt& a) {
  if (!a.result_urls.isEmpty()) {
    fetch_kept_results(a);
  } else if (!a.task_id.isEmpty()) {
    run_.log(prefix(a) + tx("找回视频任务 task_id=") + cut_text(a.task_id, kServerWordChars));
    finish_video(a);
  } else if (run_.plan.mode == MODE_EDIT) {
    edit(a);
  } else if (run_.plan.mode == MODE_IMAGE) {
    image(a);
  } else {
    video(a);
  }
}

void AttemptRunner::save_images(Attempt& a, const ImageResult& result, const QString& stem_prefix) {
  if (result.items.empty()) {
    throw ArkError(tx("接口成功但未找到图片结果：") +
                   left_chars(mask_secrets(json_text(result.response), run_.key), 500));
  }
  // The first image's rewrite stands for the answer's.
  const Json* data = deep_get(result.response, {"data"});
  const Json* revised = data && data->is_array() && !data->empty()
                            ? deep_get((*data)[0], {"revised_prompt"})
                            : deep_get(result.response, {"revised_prompt"});
  if (revised && revised->is_string())
    a.revised_prompt = strip_controls(QString::fromStdString(revised->get<std::string>()));
  if (const Json* searches = deep_get(result.response, {"usage.tool_usage.web_search"});
      searches && searches->is_number_integer() && searches->get<qint64>() > 0)
    a.usage.web_searches = searches->get<qint64>();
  // Billed per generated image, as the answer's usage says; an answer without
  // it is taken at its images.
  const Json* generated = deep_get(result.response, {"usage.generated_images"});
  a.usage.images = generated && generated->is_number_integer() && generated->get<qint64>() >= 0
                       ? generated->get<qint64>()
                       : static_cast<qint64>(result.items.size());
  // Links are billed images the service keeps a day: on disk before they
  // are downloaded, so that a failed download (or a crash) fetches them again.
  QStringList urls;
  for (const ImageResult::Item& item : result.items) {
    if (item.url) urls << *item.url;
  }
  if (!urls.isEmpty()) {
    a.result_id = new_result_id();
    run_.plan.journal->append(result_event(run_.plan.run_id, a.idx, a.c, a.result_id, urls), true);
  }
  save_items(a, result.items, stem_prefix);
}

void AttemptRunner::save_items(Attempt& a, const std::vector<ImageResult::Item>& items,
                               const QString& stem_prefix) {
  const QString p = prefix(a);
  const QString stem = free_stem(
      a, a.stem(stem_prefix, QString::number(a.in.seed.value_or(0)), run_.plan.name_template));
  const ArkMediaClient::Finish finish = metadata_writer(a);
  if (run_.stage) run_.stage(a.idx, a.c, tx("下载中"));
  // Every image of a group answer is billed: each is saved, even when another fails.
  QString first_error;
  ErrorKind first_kind = ErrorKind::Other;
  long first_status = 0;
  qsizetype failures = 0, present = 0;
  // The links still owed in their places (saved ones empty): fetched again,
  // each keeps the name it would have had.
  QStringList unsaved;
  for (size_t i = 0; i < items.size(); ++i) {
    const ImageResult::Item& item = items[i];
    unsaved << QString();
    if (!item.url && !item.b64) continue;  // saved before
    ++present;
    const QString name = i == 0 ? stem : stem + QStringLiteral("_%1").arg(i + 1);
    QString path;
    try {
      path = item.url ? cli_.download_url(*item.url, run_.plan.outdir, name, false, finish)
                      : cli_.save_b64_image(item.b64.value_or(QString()), run_.plan.outdir, name,
                                            finish);
    } catch (const ArkError& e) {
      if (run_.abort) throw;
      ++failures;
      if (item.url) unsaved.back() = *item.url;
      if (first_error.isEmpty()) {
        first_error = e.message();
        first_kind = e.kind();
        first_status = e.http_status();
      }
      run_.log(p + tx("第 %1 张保存失败：").arg(i + 1) + e.message());
      continue;
    }
    if (a.file.isEmpty()) a.file = path;
    a.files << path;
    run_.log(p + tx("第%1/%2次完成：").arg(a.c).arg(run_.plan.count) + path);
    run_.show_image(path);
  }
  const qsizetype total = present;
  if (total > 1) {
    run_.log(p + tx("第%1/%2次共得到 %3 张图").arg(a.c).arg(run_.plan.count).arg(total));
  }
  // Those saved are not fetched again: the links still owed replace the list.
  if (!a.result_id.isEmpty() && failures > 0 && failures < total)
    run_.plan.journal->append(result_event(run_.plan.run_id, a.idx, a.c, a.result_id, unsaved),
                              true);
  if (failures > 0) {
    throw ArkError(
        total > 1 ? tx("组图 %1 张中 %2 张未能保存：%3").arg(total).arg(failures).arg(first_error)
                  : first_error,
        first_kind, first_status);
  }
}

void AttemptRunner::fetch_kept_results(Attempt& a) {
  const auto owed = std::count_if(a.result_urls.begin(), a.result_urls.end(),
                                  [](const QString& url) { return !url.isEmpty(); });
  run_.log(prefix(a) + tx("从保存的结果链接重新下载（不再重新生成、不再计费）：%1 张").arg(owed));
  // Only the web's links: a journal is a file of the folder, never a way to
  // read another file of this machine into it.
  std::vector<ImageResult::Item> items;
  bool any = false;
  for (const QString& url : a.result_urls) {
    const bool web = url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) ||
                     url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive);
    items.push_back({web ? std::optional<QString>(url) : std::nullopt, std::nullopt});
    any = any || web;
  }
  if (!any) throw ArkError(tx(kNotMediaResult));
  try {
    save_items(a, items,
               mode_of(a) == MODE_EDIT ? QStringLiteral("edit_") : QStringLiteral("img_"));
  } catch (const ArkError& e) {
    // The service no longer has them: a later retry makes the images anew.
    if (!run_.abort && a.files.isEmpty() &&
        (e.http_status() == 403 || e.http_status() == 404 || e.http_status() == 410)) {
      run_.plan.journal->append(result_event(run_.plan.run_id, a.idx, a.c, a.result_id, {}), true);
      throw ArkError(tx("结果链接已失效，可再次重试以重新生成：") + e.message(), e.kind(),
                     e.http_status());
    }
    throw;
  }
}

QString AttemptRunner::inline_local_image(const QString& path, const QString& line_head,
                                          InlineParts& parts) {
  LocalImage image;
  const std::string token = parts.add(local_image_part(path, &image));
  run_.log(line_head + tx("%1（%2，%3×%4）")
                           .arg(QFileInfo(path).fileName(), file_size_text(image.bytes))
                           .arg(image.header.width)
                           .arg(image.header.height));
  return QString::fromLatin1(token);
}

void AttemptRunner::edit(Attempt& a) {
  const QString p = prefix(a);
  const LiveSettings& live = run_.live;
  ImageRequest req;
  QString image = a.in.source;
  if (is_local_source(a.in.source)) {
    // Checked now, not at intake, and read as the request goes out: a folder
    // of photos never sits in memory at once, nor even one photo whole.
    image = inline_local_image(a.in.source, p + tx("本地源图："), req.inline_parts);
  } else {
    // A request of its own, so the key never reaches the image host.
    QString check;
    try {
      const long status = head_status(
          a.in.source.toStdString(),
          HttpLimits{run_.source_check_timeout, static_cast<double>(run_.source_check_timeout)},
          &run_.abort);
      check = p + tx("源图 HEAD：HTTP %1").arg(status);
    } catch (const std::exception& e) {
      check = p + tx("源图 HEAD 检查失败：") + error_message(e);
    }
    run_.log(check);
  }

  const Json extra = parse_json_loose(a.extra(live.edit_extra_json));
  a.pick_seed();
  req.model = a.model;
  req.prompt = a.in.prompt;
  req.image = image;
  req.mask_url = a.in.mask;
  req.negative_prompt = a.text(&AttemptInputs::negative_prompt, live.edit_neg);
  const QString size =
      a.recorded || !a.in.size.isEmpty() ? a.in.size : live.edit_size.text().trimmed();
  req.size = a.in.size = request_size(MODE_EDIT, a.model, size);
  req.seed = a.in.seed;
  req.watermark = a.watermark(live.wm);
  req.extra_json =
      merge_edit_specific(extra, a.number(&AttemptInputs::strength, live.edit_strength));
  record_overrides(a.in, extra);
  warn_unknown_image(a);
  ImageResult result;
  send_paid(
      a, [&] { result = run_.gate.create(p, run_.log, [&] { return cli_.generate_image(req); }); });
  save_images(a, result, QStringLiteral("edit_"));
}

void AttemptRunner::image(Attempt& a) {
  const LiveSettings& live = run_.live;
  const Json extra = parse_json_loose(a.extra(live.img_extra_json));
  a.pick_seed();
  ImageRequest req;
  req.model = a.model;
  req.prompt = a.in.prompt;
  req.negative_prompt = a.text(&AttemptInputs::negative_prompt, live.img_neg);
  const QString size = a.text(&AttemptInputs::size, live.img_size);
  // Recorded as sent: an empty size is the model's default.
  req.size = a.in.size = request_size(MODE_IMAGE, a.model, size);
  req.seed = a.in.seed;
  req.guidance_scale = a.number(&AttemptInputs::guidance_scale, live.img_gs);
  req.watermark = a.watermark(live.wm);
  // A table row's reference images, each read as its attempt runs.
  for (const QString& image : a.in.images) {
    req.images << (is_local_source(image)
                       ? inline_local_image(image, prefix(a) + tx("本地参考图："), req.inline_parts)
                       : image);
  }
  if (!a.recorded) {
    a.in.max_images = group_size(a.model, live);
    // A table row's format stands; the form fills what it left open.
    if (a.in.output_format.isEmpty())
      a.in.output_format = live.img_output_format.text().trimmed().toLower();
    a.in.transparent = live.img_transparent.flag();
    a.in.optimize_mode = live.img_optimize.text().trimmed().toLower();
    a.in.web_search = live.img_web_search.flag();
  }
  req.extra_json = Json::object();
  if (a.in.max_images > 0) {
    req.extra_json["sequential_image_generation"] = "auto";
    req.extra_json["sequential_image_generation_options"] = {{"max_images", a.in.max_images}};
  }
  if (!a.in.output_format.isEmpty())
    req.extra_json["output_format"] = a.in.output_format.toStdString();
  if (a.in.transparent) req.extra_json["background"] = "transparent";
  if (!a.in.optimize_mode.isEmpty())
    req.extra_json["optimize_prompt_options"] = {{"mode", a.in.optimize_mode.toStdString()}};
  if (a.in.web_search) req.extra_json["tools"] = Json::array({{{"type", "web_search"}}});
  a.usage.reference_images = req.images.size();
  // The advanced JSON overrides everything, a group's members included.
  if (extra.is_object()) {
    for (const auto& [k, v] : extra.items()) req.extra_json[k] = v;
  }
  record_overrides(a.in, extra);
  warn_unknown_image(a);
  ImageResult result;
  send_paid(a, [&] {
    result = run_.gate.create(prefix(a), run_.log, [&] { return cli_.generate_image(req); });
  });
  save_images(a, result, QStringLiteral("img_"));
}

void AttemptRunner::video(Attempt& a) {
  const QString p = prefix(a);
  const LiveSettings& live = run_.live;
  const Json extra = parse_json_loose(a.extra(live.video_extra_json));
  run_.log(p + tx("第%1/%2次提交视频任务...").arg(a.c).arg(run_.plan.count));
  VideoRequest req;
  req.model = a.model;
  req.prompt = a.in.prompt;
  req.image_url = is_local_source(a.in.source)
                      ? inline_local_image(a.in.source, p + tx("本地首帧图："), req.inline_parts)
                      : a.in.source;
  // The form's reference clips go with the form's jobs; a table row names
  // its own in its images, with their roles, as it names its frames.
  if (!a.recorded && a.in.table_row == 0) {
    for (const QString& link : media_links(live.video_ref_videos.text())) {
      a.in.images << link;
      a.in.roles << kRoleReferenceVideo;
    }
    for (const QString& link : media_links(live.video_ref_audios.text())) {
      a.in.images << link;
      a.in.roles << kRoleReferenceAudio;
    }
  }
  if (!a.recorded) {
    if (a.in.task_type.isEmpty()) a.in.task_type = live.video_task_type.text().trimmed().toLower();
    if (a.in.draft_task.isEmpty()) a.in.draft = a.in.draft || live.video_draft.flag();
    if (a.in.priority < 0 && !live.video_priority.text().trimmed().isEmpty())
      a.in.priority = std::clamp(live.video_priority.text().trimmed().toInt(), 0, 9);
  }
  for (qsizetype i = 0; i < a.in.images.size(); ++i) {
    const QString& image = a.in.images[i];
    const QString role = a.in.roles.value(i);
    if (role == kRoleReferenceVideo || role == kRoleReferenceAudio) {
      req.media.emplace_back(image, role);
      continue;
    }
    const QString what = role == kRoleLast        ? tx("本地尾帧图：")
                         : role == kRoleReference ? tx("本地参考图：")
                                                  : tx("本地首帧图：");
    req.images.emplace_back(
        is_local_source(image) ? inline_local_image(image, p + what, req.inline_parts) : image,
        role);
  }
  req.duration = a.text(&AttemptInputs::duration, live.video_duration);
  req.aspect_ratio = a.text(&AttemptInputs::ratio, live.video_ratio);
  req.resolution = a.text(&AttemptInputs::resolution, live.video_res);
  req.watermark = a.watermark(live.wm);
  // A seed of its own, as for images, so that a video can be made again.
  a.pick_seed();
  req.seed = a.in.seed;
  if (!a.recorded && !a.audio_set) a.in.audio = audio_wanted(a.model, live);
  if (live.video_no_audio.flag()) a.in.audio = false;
  if (a.in.audio) req.generate_audio = true;
  if (!a.recorded) a.in.flex_expires_after = flex_expires_after(live);
  req.flex_expires_after = a.in.flex_expires_after;
  apply_task_rules(a, req);
  req.draft = a.in.draft;
  req.draft_task = a.in.draft_task;
  if (a.in.priority >= 0) req.priority = a.in.priority;
  // A shot of a story hands its last frame to the next shot.
  req.return_last_frame = !a.in.story.story.isEmpty();
  req.extra_json = extra;
  record_overrides(a.in, extra);
  // An earlier creation of this attempt whose answer was lost is fetched,
  // not paid for again.
  if (adopt_sent_task(a, req.model, req.prompt)) {
    finish_video(a);
    return;
  }
  // A recovery fetches what was made; it never pays for anything new.
  if (run_.plan.kind == QStringLiteral("recover"))
    throw ArkError(tx("任务列表中没有上次的创建，找回不新建任务：可用“重试失败项”重新创建"));
  // A 429 on creation created no task: waiting and sending the same format
  // again is safe.
  int format = 0;
  send_paid(a, [&] {
    a.task_id =
        run_.gate.create(p, run_.log, [&] { return cli_.create_video_task(req, &format); }).task_id;
    // The task is billed from here on: on disk before anything else, so that it
    // can be fetched after a crash.
    run_.plan.journal->append(
        task_event(run_.plan.run_id, a.idx, a.c, a.task_id, a.in.flex_expires_after), true);
  });
  run_.log(p + tx("已创建 task_id=") + cut_text(a.task_id, kServerWordChars) +
           (a.in.flex_expires_after > 0 ? tx("（离线生成）") : QString()));
  finish_video(a);
}

void AttemptRunner::apply_task_rules(Attempt& a, VideoRequest& req) {
  // What the service would accept and then fail once the task runs: the
  // ratio and length it keeps for a first frame, an edit or an extend, and
  // the task type its prompt's words would otherwise pick.
  bool frames = !req.image_url.isEmpty();
  bool references = !req.media.empty();
  for (const auto& [image, role] : req.images)
    (role == kRoleReference ? references : frames) = true;
  const VideoSend send = video_send(
      model_rules(a.model), {frames, references, a.in.task_type, req.aspect_ratio, req.duration});
  for (const QString& line : send.lines) run_.log(prefix(a) + line);
  req.task_type = send.task_type;
  req.aspect_ratio = send.ratio;
  req.duration = send.duration;
}

bool AttemptRunner::cancel_if_queued(Attempt& a) {
  const QString p = prefix(a);
  const QString id = cut_text(a.task_id, kServerWordChars);
  // The service deletes the record of a finished task the same way: its
  // status is asked right before, and only a queued task is cancelled.
  try {
    const VideoTaskState state =
        parse_video_task_state(cli_.get_video_task(a.task_id, kCancelSeconds));
    a.task_status = state.status;
    if (state.status != QStringLiteral("queued")) return false;
    cli_.cancel_video_task(a.task_id, kCancelSeconds);
  } catch (const std::exception& e) {
    run_.log(p +
             tx("未能取消视频任务 task_id=%1：%2").arg(id, explain_failure(error_message(e)).line));
    return false;
  }
  a.task_status = QStringLiteral("cancelled");
  run_.log(p + tx("已取消排队中的视频任务 task_id=") + id);
  return true;
}

void AttemptRunner::finish_video(Attempt& a) {
  // Billed and running on the service until this attempt is over.
  struct InFlight {
    std::atomic<qint64>* count;
    explicit InFlight(std::atomic<qint64>* c) : count(c) {
      if (count) ++*count;
    }
    ~InFlight() {
      if (count) --*count;
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
  } in_flight(run_.video_tasks);
  const QString p = prefix(a);
  const QString& task_id = a.task_id;
  // A task of the offline tier may take hours: asked about once a minute,
  // and waited for until the service lets it expire.
  const bool flex = a.in.flex_expires_after > 0;
  const qint64 poll =
      flex ? kFlexPollSeconds : video_poll_seconds(run_.live.video_poll_sec.to_int());
  const qint64 limit = flex ? a.in.flex_expires_after + kFlexPollSeconds
                            : video_limit_seconds(run_.live.video_timeout_min.to_int());
  const double start = run_.now();
  const auto overdue = [&] { return run_.now() - start > static_cast<double>(limit); };
  const auto timed_out = [&] { return ArkError(tx("视频任务超时（>%1s）").arg(limit)); };
  std::optional<QString> last_status, media_url, last_frame_url;
  while (true) {
    if (run_.stop.is_set()) {
      if (run_.live.cancel_queued.flag() && cancel_if_queued(a)) throw ArkError(kCancelledOnStop);
      throw ArkError(kUserStopped);
    }
    run_.pause.wait();
    // A query may take no longer than the attempt has left.
    const double left = static_cast<double>(limit) - (run_.now() - start);
    Json response;
    try {
      response = run_.gate.send(p, run_.log,
                                [&] { return cli_.get_video_task(task_id, std::max(1.0, left)); });
    } catch (const ArkError& e) {
      if (overdue()) throw timed_out();
      // Asked again later, a task the service no longer knows is gone for good.
      if (a.recorded && e.http_status() == 404) {
        a.task_status = QStringLiteral("not_found");
        throw ArkError(tx("视频任务已不存在（已过期或已删除）：") + e.message());
      }
      throw;
    }
    const VideoTaskState state = parse_video_task_state(response);
    a.task_status = state.status;
    if (state.status != last_status) {
      // With several tasks polling, "[i/n]" tells whose status it is.
      // The service's word, and what it means.
      const QString word = task_status_word(state.status);
      run_.log(
          p +
          tx("task %1 状态：%2")
              .arg(cut_text(task_id, kServerWordChars), cut_text(state.status, kServerWordChars)) +
          (word.isEmpty() ? QString() : tx("（%1）").arg(word)));
      last_status = state.status;
      if (run_.stage) run_.stage(a.idx, a.c, word.isEmpty() ? cut_text(state.status, 20) : word);
    }
    if (state.url) media_url = state.url;
    if (state.last_frame_url) last_frame_url = state.last_frame_url;
    if (state.tokens > 0) a.usage.video_tokens = state.tokens;
    if (!state.revised_prompt.isEmpty()) a.revised_prompt = strip_controls(state.revised_prompt);
    if (TASK_SUCCESS_STATUSES.contains(state.status) && media_url) break;
    if (TASK_FAILURE_STATUSES.contains(state.status)) {
      throw ArkError(tx("视频任务失败：") +
                     left_chars(mask_secrets(json_text(response), run_.key), 800));
    }
    if (overdue()) throw timed_out();
    run_.sleep(static_cast<double>(poll));
  }
  if (run_.stage) run_.stage(a.idx, a.c, tx("下载中"));
  // A draft says so in its name: its final comes later, from its task id.
  a.file = cli_.download_url(
      *media_url, run_.plan.outdir,
      run_.plan.name_template.isEmpty()
          ? a.stem(a.in.draft ? QStringLiteral("draft_") : QStringLiteral("video_"), task_id)
          : free_stem(a, a.stem(a.in.draft ? QStringLiteral("draft_") : QStringLiteral("video_"),
                                task_id, run_.plan.name_template)),
      true, metadata_writer(a));
  run_.log(p + (a.in.draft ? tx("草稿完成（成片可在 7 天内由草稿生成）：") : tx("视频完成：")) +
           a.file);
  // The shot's last frame is what the next shot opens on: kept in the folder,
  // so that a retry days later still has it.
  if (!a.in.story.story.isEmpty()) {
    if (!last_frame_url) {
      run_.log(p + tx("服务未返回尾帧，下一镜无法接续"));
    } else {
      try {
        a.last_frame = cli_.download_url(
            *last_frame_url, run_.plan.outdir,
            QFileInfo(a.file).completeBaseName() + QStringLiteral("_last"), false);
        run_.log(p + tx("尾帧已保存：") + a.last_frame);
      } catch (const ArkError& e) {
        if (run_.abort) throw;
        run_.log(p + tx("尾帧未能保存，下一镜无法接续：") + e.message());
      }
    }
  }
  run_.show_video(a.file);
}

}  // namespace lumitrel
