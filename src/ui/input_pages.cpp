// The image and video pages of the input notebook.
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "catalogue/tx.h"
#include "client/ark_error.h"
#include "client/json_util.h"
#include "engine/form/model_choices.h"
#include "engine/form/run_limits.h"
#include "ui/flow_layout.h"
#include "ui/input_tabs.h"
#include "ui/path_drop.h"
#include "ui/ui_kit.h"
#include "ui/widgets.h"

namespace lumitrel {

namespace {

// Widgets side by side in one grid cell, left-aligned, wrapping onto a
// further line when the pane is narrow.
void lineUp(QWidget* row, std::initializer_list<QWidget*> widgets) {
  // The callers create the widgets with `row` as their parent, so the layout only has to place
  // them, in the order of the list.
  auto* layout = new FlowLayout(row);
  for (QWidget* w : widgets) layout->addWidget(w);
}

// What an unknown model (a custom endpoint) is offered: the classic lists.
const QStringList kClassicSizes{QStringLiteral("1024x1024"), QStringLiteral("768x1024"),
                                QStringLiteral("1024x768"),  QStringLiteral("1536x1024"),
                                QStringLiteral("1024x1536"), QStringLiteral("2K")};
// Also the duration list's starting content. The items are text because they fill a combo box.
const QStringList kClassicDurations{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                    QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("10")};

// Advanced JSON is read as it is typed: a fault shows on the entry (a red
// frame, the place in words as its tooltip) before any start is refused.
QLineEdit* checkedJson(QLineEdit* entry, FormValue& value) {
  // The tooltip is read once, here, as the text to restore when a fault clears. Set an entry's own
  // tooltip before passing it in: one set later is replaced at the next check.
  const QString tip = entry->toolTip();
  // `value` is held by reference, so the form value has to outlive the entry's subscription. `tip`
  // is a copy, as the local is gone once the function returns.
  const auto check = [entry, &value, tip] {
    QString fault;
    // The parsed result is dropped; only whether parsing throws matters here. Only ArkError counts
    // as a fault in the text, and any other exception passes through.
    try {
      (void)parse_json_loose(value.text());
    } catch (const ArkError& e) {
      fault = e.message();
    }
    // Nothing is restyled while both the frame and the tooltip already match. Both must be
    // compared: when typing turns one fault into another, uiInvalid stays true but the message
    // differs, and the tooltip has to change. On a first check of valid text the unset property
    // reads as false, so it returns at once.
    if (entry->property("uiInvalid").toBool() == !fault.isEmpty() &&
        entry->toolTip() == (fault.isEmpty() ? tip : fault))
      return;
    entry->setToolTip(fault.isEmpty() ? tip : fault);
    // The fault is given to screen readers as well, since a red frame alone says nothing to them;
    // valid text clears it.
    entry->setAccessibleDescription(fault);
    setStyleState(entry, "uiInvalid", !fault.isEmpty());
  };
  // The subscription covers later edits, and the direct call after it covers text the form already
  // holds when the page is built.
  value.subscribe(entry, check);
  check();
  return entry;
}

}  // namespace

// Lays the page out on a four-column grid: labels in 0 and 2, fields in 1 and 3, which share the
// spare width. Rows are fixed numbers, and row 4 is left to addImageOutputRow, so inserting a row
// means renumbering those below it. The member widgets set here and in that helper are used by
// followModel without a null check, so the page must be built before followModel first runs.
void InputTabs::buildImagePage(QWidget* tab) {
  QGridLayout* g = pageGrid(tab);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);

  g->addWidget(new QLabel(tx("提示词 TXT（可选）："), tab), 0, 0, Qt::AlignLeft);
  // The edit and video pages bind an entry to this same form value, so one prompt file serves all
  // three. The object names differ, but each keeps the `ent_prompt_txt` prefix by which
  // tableListFields finds the fields to disable while a task table is set.
  g->addWidget(
      padded(entry(tab, form_.var_prompt_txt, QStringLiteral("ent_prompt_txt_img")), 4, 6, 2, 2), 0,
      1, 1, 2);
  g->addWidget(button(tx("选择 TXT"), ButtonStyle::Default, tab,
                      [this] { chooseTextFile(form_.var_prompt_txt); }),
               0, 3, Qt::AlignLeft);

  g->addWidget(new QLabel(tx("提示词（每行一条）："), tab), 1, 0, Qt::AlignLeft | Qt::AlignTop);
  // The `txt_` prefix of the name is functional too: tableListFields uses it to pick out the
  // prompt areas.
  QPlainTextEdit* prompts =
      promptArea(tab, form_.txt_img_prompt, QStringLiteral("txt_img_prompt"), 6);
  g->addWidget(padded(prompts, 4, 0, 2, 2), 1, 1, 1, 3);

  g->addWidget(new QLabel(tx("尺寸："), tab), 2, 0, Qt::AlignLeft);
  // The chosen model's sizes fill the list (followModel); a typed WxH is taken too.
  auto* sizeRow = new QWidget(tab);
  sizeBox_ = boundEditableCombo(kClassicSizes, 12, form_.var_img_size,
                                QStringLiteral("cb_img_size"), sizeRow);
  groupCheck_ =
      boundCheck(tx("组图"), form_.var_img_group, QStringLiteral("chk_img_group"), sizeRow);
  groupCheck_->setToolTip(tx("一次请求生成一组相关图片，每张都计费"));
  maxImagesLabel_ = new QLabel(tx("最多张数："), sizeRow);
  maxImagesBox_ = boundNumber(1, kMaxGroupImages, 1, 4, form_.var_img_max_images,
                              QStringLiteral("spn_img_max_images"), sizeRow);
  // The label and the number are members as well as the check box, because followModel greys them
  // together when groups are off.
  lineUp(sizeRow, {sizeBox_, groupCheck_, maxImagesLabel_, maxImagesBox_});
  g->addWidget(padded(sizeRow, 4, 6, 2, 2), 2, 1);
  g->addWidget(new QLabel(tx("guidance_scale："), tab), 2, 2, Qt::AlignRight);
  // No member keeps this box, so followModel leaves it enabled whatever the model is.
  auto* gs = boundNumber(1.0, 20.0, 0.1, 8, form_.var_img_gs, QStringLiteral("spn_img_gs"), tab);
  g->addWidget(gs, 2, 3, Qt::AlignLeft);

  g->addWidget(new QLabel(tx("负面提示（可选）："), tab), 3, 0, Qt::AlignLeft);
  g->addWidget(padded(entry(tab, form_.var_img_neg, QStringLiteral("ent_img_neg")), 4, 0, 2, 2), 3,
               1, 1, 3);
  addImageOutputRow(tab, g, 4);
  g->addWidget(new QLabel(tx("高级 JSON（高级可选）："), tab), 5, 0, Qt::AlignLeft);
  g->addWidget(
      padded(checkedJson(entry(tab, form_.var_img_extra_json, QStringLiteral("ent_img_extra_json")),
                         form_.var_img_extra_json),
             4, 0, 2, 2),
      5, 1, 1, 3);
  g->setRowStretch(1, 1);  // the prompts take the page's spare height
}

// Fills one grid row, given by the caller, with four options kept as members for followModel. Two
// separate conditions act on them: the advanced setting shows or hides the whole row, while the
// model enables or greys each option inside it.
void InputTabs::addImageOutputRow(QWidget* tab, QGridLayout* g, int row) {
  // What the newer models take; the model's rules enable each (followModel).
  auto* label = new QLabel(tx("输出："), tab);
  g->addWidget(label, row, 0, Qt::AlignLeft);
  auto* outRow = new QWidget(tab);
  // Each pair is the text shown and the word the form holds for it, so picking "PNG" gives `png`.
  // Rewording a label therefore leaves the form's value alone.
  formatBox_ =
      boundWordCombo({{tx("默认格式"), QString()},
                      {QStringLiteral("JPEG"), QStringLiteral("jpeg")},
                      {QStringLiteral("PNG"), QStringLiteral("png")}},
                     form_.var_img_output_format, QStringLiteral("cb_img_output_format"), outRow);
  formatBox_->setToolTip(tx("结果的图片格式（Seedream 5.0 lite 及更新的模型）"));
  transparentCheck_ = boundCheck(tx("透明背景"), form_.var_img_transparent,
                                 QStringLiteral("chk_img_transparent"), outRow);
  transparentCheck_->setToolTip(tx("Seedream 5.5：透明背景，需选 PNG"));
  optimizeBox_ = boundWordCombo({{tx("不优化提示词"), QString()},
                                 {tx("优化提示词（标准）"), QStringLiteral("standard")},
                                 {tx("优化提示词（快速）"), QStringLiteral("fast")}},
                                form_.var_img_optimize, QStringLiteral("cb_img_optimize"), outRow);
  optimizeBox_->setToolTip(tx("由服务改写提示词；改写后的提示词记入日志、CSV 与元数据"));
  webSearchCheck_ = boundCheck(tx("联网搜索"), form_.var_img_web_search,
                               QStringLiteral("chk_img_web_search"), outRow);
  webSearchCheck_->setToolTip(tx("Seedream 5.0 lite：允许模型联网搜索，次数计入用量"));
  lineUp(outRow, {formatBox_, transparentCheck_, optimizeBox_, webSearchCheck_});
  // The padded wrapper, not `outRow`, is what gets hidden, so its margins go too and the grid row
  // closes up completely.
  QWidget* padded_row = padded(outRow, 4, 0, 2, 2);
  g->addWidget(padded_row, row, 1, 1, 3, Qt::AlignLeft);
  showWithAdvanced({label, padded_row});
}

// Rows 0 to 2 are built here, 3 and 4 by addVideoChoiceRows, 5 by addVideoCostRow, 6 by
// addVideoReferenceRows, then 7 and 8 here again. The helpers carry their row numbers in their own
// code, so moving a row means changing them together.
void InputTabs::buildVideoPage(QWidget* tab) {
  QGridLayout* g = pageGrid(tab);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);

  g->addWidget(new QLabel(tx("生成方式："), tab), 0, 0, Qt::AlignLeft);
  QComboBox* input_mode =
      boundCombo({VIDEO_INPUT_TEXT, VIDEO_INPUT_IMAGE}, 12, form_.var_video_input_mode,
                 QStringLiteral("cb_video_input_mode"), tab);
  // `activated` fires only when the user picks an item, not when code changes the combo. That is
  // why dropSources, which sets the mode itself, emits videoInputChanged on its own.
  connect(input_mode, &QComboBox::activated, this, [this] { Q_EMIT videoInputChanged(); });
  g->addWidget(padded(input_mode, 4, 6, 2, 2), 0, 1, Qt::AlignLeft);
  g->addWidget(new QLabel(tx("提示词 TXT（可选）："), tab), 0, 2, Qt::AlignRight);
  g->addWidget(
      padded(entry(tab, form_.var_prompt_txt, QStringLiteral("ent_prompt_txt_video")), 4, 0, 2, 2),
      0, 3);

  firstFrameLabel_ = new QLabel(tx("首帧图 URL / TXT："), tab);
  firstFrameLabel_->setObjectName(QStringLiteral("lbl_video_image"));
  g->addWidget(padded(firstFrameLabel_, 0, 0, 4, 0), 1, 0, Qt::AlignLeft | Qt::AlignTop);
  // tableListFields looks for this exact object name, so renaming the entry would leave it enabled
  // beside a task table.
  firstFrameEntry_ = entry(tab, form_.var_video_image_urls, QStringLiteral("ent_video_image"));
  // dropSources does more than fill the field: if the page is still set to text-to-video, it
  // switches the mode to image-to-video.
  new PathDropTarget(firstFrameEntry_, [this](const QStringList& paths) {
    dropSources(form_.var_video_image_urls, paths);
  });
  g->addWidget(padded(withSources(firstFrameEntry_, form_.var_video_image_urls,
                                  QStringLiteral("strip_video_sources")),
                      4, 6, 0, 0),
               1, 1, 1, 2);
  // Created on the tab, but sourceButtons moves it into the box it returns, so only that box is
  // put in the grid. showMode then greys all three buttons at once by disabling the box.
  firstFramePick_ = button(tx("选择 TXT"), ButtonStyle::Small, tab,
                           [this] { chooseTextFile(form_.var_video_image_urls); });
  firstFramePick_->setObjectName(QStringLiteral("btn_video_image"));
  firstFramePicks_ =
      sourceButtons(tab, firstFramePick_, form_.var_video_image_urls, QStringLiteral("video"));
  g->addWidget(firstFramePicks_, 1, 3, Qt::AlignLeft | Qt::AlignTop);

  g->addWidget(new QLabel(tx("提示词（每行一条）："), tab), 2, 0, Qt::AlignLeft | Qt::AlignTop);
  QPlainTextEdit* prompts =
      promptArea(tab, form_.txt_video_prompt, QStringLiteral("txt_video_prompt"), 5);
  g->addWidget(padded(prompts, 4, 0, 2, 2), 2, 1, 1, 3);

  addVideoChoiceRows(tab, g);
  addVideoCostRow(tab, g);
  addVideoReferenceRows(tab, g);

  g->addWidget(new QLabel(tx("高级 JSON（高级可选）："), tab), 7, 0, Qt::AlignLeft);
  g->addWidget(padded(checkedJson(entry(tab, form_.var_video_extra_json,
                                        QStringLiteral("ent_video_extra_json")),
                                  form_.var_video_extra_json),
                      4, 0, 2, 2),
               7, 1, 1, 3);
  QLabel* note = hintLabel(tab, QString(), 760);
  note->setText(
      tx("说明：默认用常规参数就够了；只有遇到字段报错或特殊需求时"
         "，再填写“高级 JSON”。Seedance 2.0 "
         "作为实验入口保留，失败时建议切回推荐质量。"));
  QWidget* notePadded = padded(note, 0, 0, 4, 0);
  g->addWidget(notePadded, 8, 0, 1, 4);
  g->setRowStretch(2, 1);  // the prompts take the page's spare height
  // The advanced row takes the note's place: the log keeps its height.
  auto followNote = [this, notePadded] { notePadded->setVisible(!display_.show_advanced.flag()); };
  // The note and the reference row swap on the same flag: one is visible exactly when the other is
  // not.
  display_.show_advanced.subscribe(notePadded, followNote);
  followNote();
}

// Builds row 6 from five inputs that followModel enables one by one according to the model's
// limits, and ties the row's visibility to the advanced setting.
void InputTabs::addVideoReferenceRows(QWidget* tab, QGridLayout* g) {
  // One row, so that the log keeps the height the video page leaves it.
  auto* refLabel = new QLabel(tx("参考视频 / 音频："), tab);
  g->addWidget(refLabel, 6, 0, Qt::AlignLeft);
  auto* refRow = new QWidget(tab);
  refVideos_ = entry(refRow, form_.var_video_ref_videos, QStringLiteral("ent_video_ref_videos"));
  refVideos_->setPlaceholderText(tx("参考视频链接，多个用空格隔开"));
  refAudios_ = entry(refRow, form_.var_video_ref_audios, QStringLiteral("ent_video_ref_audios"));
  refAudios_->setPlaceholderText(tx("参考音频链接"));
  taskTypeBox_ =
      boundWordCombo({{tx("自动"), QString()},
                      {tx("参考"), QStringLiteral("reference")},
                      {tx("编辑源视频"), QStringLiteral("edit")},
                      {tx("延长源视频"), QStringLiteral("extend")}},
                     form_.var_video_task_type, QStringLiteral("cb_video_task_type"), refRow);
  taskTypeBox_->setToolTip(
      tx("参考方式。编辑：按提示词改第 1 "
         "个参考视频，保持时长与比例；延长：接着它生成，只返回新增片段"));
  draftCheck_ =
      boundCheck(tx("草稿"), form_.var_video_draft, QStringLiteral("chk_video_draft"), refRow);
  draftCheck_->setToolTip(tx("先做便宜的 480p 草稿；满意后点“草稿成片”，7 天内由草稿生成成片"));
  priorityBox_ =
      boundWordCombo({{tx("优先级默认"), QString()},
                      {tx("优先级 0"), QStringLiteral("0")},
                      {tx("优先级 3"), QStringLiteral("3")},
                      {tx("优先级 5"), QStringLiteral("5")},
                      {tx("优先级 9"), QStringLiteral("9")}},
                     form_.var_video_priority, QStringLiteral("cb_video_priority"), refRow);
  // The minimum widths follow the font, so the link fields stay readable at larger text sizes.
  // With an average character of 7 pixels they come to 168 and 112 pixels.
  refVideos_->setMinimumWidth(QFontMetrics(refVideos_->font()).averageCharWidth() * 24);
  refAudios_->setMinimumWidth(QFontMetrics(refAudios_->font()).averageCharWidth() * 16);
  lineUp(refRow, {refVideos_, refAudios_, taskTypeBox_, draftCheck_, priorityBox_});
  QWidget* refPadded = padded(refRow, 4, 0, 2, 2);
  g->addWidget(refPadded, 6, 1, 1, 3);
  // Called after both widgets are in the grid and so have a parent; setVisible(true) on a widget
  // without one would open it as a separate window.
  showWithAdvanced({refLabel, refPadded});
}

// The list must not be empty, since its first widget is the one the subscription is made with. The
// lambda keeps a copy of the pointers, so the other widgets should live as long as the first, as
// they do when they share a page.
void InputTabs::showWithAdvanced(const QList<QWidget*>& widgets) {
  // The newer options are the advanced ones: shown with "高级设置", so that
  // the usual inputs keep their room.
  auto follow = [this, widgets] {
    for (QWidget* w : widgets) w->setVisible(display_.show_advanced.flag());
  };
  display_.show_advanced.subscribe(widgets.front(), follow);
  follow();
}

// Builds rows 3 and 4. The lists given here are the same ones followModel falls back to when it
// has no rules for a video model.
void InputTabs::addVideoChoiceRows(QWidget* tab, QGridLayout* g) {
  // The chosen model's choices fill these lists (followModel).
  g->addWidget(new QLabel(tx("比例："), tab), 3, 0, Qt::AlignLeft);
  ratioBox_ =
      boundCombo(VIDEO_RATIOS, 8, form_.var_video_ratio, QStringLiteral("cb_video_ratio"), tab);
  g->addWidget(padded(ratioBox_, 4, 6, 2, 2), 3, 1, Qt::AlignLeft);
  g->addWidget(new QLabel(tx("分辨率："), tab), 3, 2, Qt::AlignRight);
  auto* resRow = new QWidget(tab);
  resolutionBox_ =
      boundCombo(VIDEO_RESOLUTIONS, 8, form_.var_video_res, QStringLiteral("cb_video_res"), resRow);
  audioCheck_ =
      boundCheck(tx("生成音频"), form_.var_video_audio, QStringLiteral("chk_video_audio"), resRow);
  audioCheck_->setToolTip(tx("视频带同步音频（约两倍费用）"));
  lineUp(resRow, {resolutionBox_, audioCheck_});
  g->addWidget(padded(resRow, 4, 0, 2, 2), 3, 3, Qt::AlignLeft);

  g->addWidget(new QLabel(tx("时长（秒）："), tab), 4, 0, Qt::AlignLeft);
  durationBox_ = boundCombo(kClassicDurations, 8, form_.var_video_duration,
                            QStringLiteral("cb_video_duration"), tab);
  g->addWidget(padded(durationBox_, 4, 6, 2, 2), 4, 1, Qt::AlignLeft);
  g->addWidget(new QLabel(tx("轮询/超时："), tab), 4, 2, Qt::AlignRight);
  auto* timing = new QWidget(tab);
  // A plain box layout instead of lineUp: it cannot wrap, so each number stays next to its unit.
  auto* t = new QHBoxLayout(timing);
  t->setContentsMargins(0, 0, 0, 0);
  t->setSpacing(0);
  auto* poll = boundNumber(2, 30, 1, 5, form_.var_video_poll_sec,
                           QStringLiteral("spn_video_poll_sec"), timing);
  t->addWidget(poll);
  t->addWidget(new QLabel(tx("秒 / "), timing));
  auto* limit = boundNumber(1, 120, 1, 5, form_.var_video_timeout_min,
                            QStringLiteral("spn_video_timeout_min"), timing);
  t->addWidget(limit);
  t->addWidget(new QLabel(tx("分"), timing));
  g->addWidget(timing, 4, 3, Qt::AlignLeft);
}

// Builds row 5, whose options do not depend on the model: everything is local, and followModel
// touches none of it.
void InputTabs::addVideoCostRow(QWidget* tab, QGridLayout* g) {
  g->addWidget(new QLabel(tx("费用选项："), tab), 5, 0, Qt::AlignLeft);
  auto* costRow = new QWidget(tab);
  auto* flex = boundCheck(tx("离线生成（约半价，可能需数小时）"), form_.var_video_flex,
                          QStringLiteral("chk_video_flex"), costRow);
  flex->setToolTip(
      tx("按离线推理（service_tier=flex）提交：约半价，任务可能排队数小时，"
         "每分钟查询一次；时限内未开始生成的任务会过期。\n关闭窗口后可用“找回视频”取回。"));
  // The form holds hours while the constant is in seconds, hence the division. The tooltip's 72
  // hours, or 259200 seconds, is written out as text, so it has to be changed along with the
  // constant.
  auto* flexHours =
      boundNumber(1, static_cast<double>(kFlexMaxSeconds / 3600), 1, 4, form_.var_video_flex_hours,
                  QStringLiteral("spn_video_flex_hours"), costRow);
  flexHours->setToolTip(tx("离线任务的时限（execution_expires_after），1–72 小时"));
  // Clearing the flex box only greys the hours; the number entered stays in the form and is there
  // again when the box is ticked.
  auto followFlex = [flexHours, this] { flexHours->setEnabled(form_.var_video_flex.flag()); };
  form_.var_video_flex.subscribe(flexHours, followFlex);
  followFlex();
  auto* cancelQueued = boundCheck(tx("停止时取消排队中的视频任务"), form_.var_cancel_queued,
                                  QStringLiteral("chk_cancel_queued"), costRow);
  cancelQueued->setToolTip(
      tx("按“停止”时，仍在排队（queued）的视频任务会被取消，不再计费，也不能再找回；"
         "\n已在生成的任务无法取消，照常可用“找回视频”取回。"));
  auto* hoursLabel = new QLabel(tx("时限"), costRow);
  auto* hoursUnit = new QLabel(tx("小时"), costRow);
  lineUp(costRow, {flex, hoursLabel, flexHours, hoursUnit, cancelQueued});
  g->addWidget(padded(costRow, 4, 0, 2, 2), 5, 1, 1, 3, Qt::AlignLeft);
}

// Fits the lists and options of the current mode's page to the chosen model. It runs on each
// change of model, mode, video input mode or the group box, and the window makes the first call
// once the log exists, because the last step writes to it.
void InputTabs::followModel() {
  const QString mode = form_.var_mode.text();
  const ModelRules* rules = model_rules(form_.var_model.text());
  // `image` and `video` are set only if the model's own mode matches the current one, so at most
  // one is non-null. A null one has two meanings, told apart by `rules`. With no rules the model
  // is unknown and everything is enabled. With rules for another mode, such as a video model while
  // the image page is in use, the lists are the classic ones but the options are greyed.
  const ModelRules* image =
      rules && rules->mode == MODE_IMAGE && mode == MODE_IMAGE ? rules : nullptr;
  const ModelRules* video =
      rules && rules->mode == MODE_VIDEO && mode == MODE_VIDEO ? rules : nullptr;

  // Only the current mode's page is refreshed. The other catches up when it is chosen, since a
  // change of mode calls this again.
  if (mode == MODE_IMAGE) {
    setComboItems(sizeBox_, image ? size_choices(*image) : kClassicSizes);
    const bool group = !rules || (image && image->image.group);
    groupCheck_->setEnabled(group);
    // The count needs both a model that makes groups and a ticked group box, which is why
    // var_img_group is among the values that trigger this method.
    maxImagesLabel_->setEnabled(group && form_.var_img_group.flag());
    maxImagesBox_->setEnabled(group && form_.var_img_group.flag());
    // A model the table does not know may take anything: nothing is greyed.
    formatBox_->setEnabled(!rules || (image && !image->image.output_formats.isEmpty()));
    transparentCheck_->setEnabled(!rules || (image && image->image.transparent));
    optimizeBox_->setEnabled(!rules || (image && !image->image.optimize_modes.isEmpty()));
    webSearchCheck_->setEnabled(!rules || (image && image->image.web_search));
  }
  if (mode == MODE_VIDEO) {
    // The ratios on offer can depend on whether a first frame is given, so a change of input mode
    // has to refill the list as well.
    const bool fromImage = form_.var_video_input_mode.text() == VIDEO_INPUT_IMAGE;
    setComboItems(ratioBox_, video ? ratio_choices(*video, fromImage) : VIDEO_RATIOS);
    setComboItems(durationBox_, video ? duration_choices(*video) : kClassicDurations);
    setComboItems(resolutionBox_, video ? video->video.resolutions : VIDEO_RESOLUTIONS);
    audioCheck_->setEnabled(!rules || (video && video->video.audio));
    // Videos and audios have separate limits, and a limit of 0 greys the field. A model with
    // max_ref_videos 3 and max_ref_audios 0 leaves the first open and the second greyed.
    const bool clips = !rules || (video && video->video.max_ref_videos > 0);
    refVideos_->setEnabled(clips);
    refAudios_->setEnabled(!rules || (video && video->video.max_ref_audios > 0));
    taskTypeBox_->setEnabled(!rules || (video && !video->video.task_types.isEmpty()));
    draftCheck_->setEnabled(!rules || (video && video->video.draft));
    priorityBox_->setEnabled(!rules || (video && video->video.priority));
  }
  // A stored choice this model refuses gives way to its default, said once in the log.
  for (const QString& line : fit_choices_to_model(form_)) host_.appendLog(line);
}

}  // namespace lumitrel
