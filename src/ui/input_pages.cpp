// The image and video pages of the input notebook.
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "catalogue/catalogue.h"
#include "ui/input_tabs.h"
#include "ui/path_drop.h"
#include "ui/ui_kit.h"
#include "ui/widgets.h"

namespace lumitrel {

void InputTabs::buildImagePage(QWidget* tab) {
  QGridLayout* g = pageGrid(tab);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);

  g->addWidget(new QLabel(QStringLiteral("提示词 TXT（可选）："), tab), 0, 0, Qt::AlignLeft);
  g->addWidget(
      padded(entry(tab, form_.var_prompt_txt, QStringLiteral("ent_prompt_txt_img")), 4, 6, 2, 2), 0,
      1, 1, 2);
  g->addWidget(button(QStringLiteral("选择 TXT"), ButtonStyle::Default, tab,
                      [this] { chooseTextFile(form_.var_prompt_txt); }),
               0, 3);

  g->addWidget(new QLabel(QStringLiteral("提示词（每行一条）："), tab), 1, 0,
               Qt::AlignLeft | Qt::AlignTop);
  QPlainTextEdit* prompts =
      promptArea(tab, form_.txt_img_prompt, QStringLiteral("txt_img_prompt"), 6);
  g->addWidget(padded(prompts, 4, 0, 2, 2), 1, 1, 1, 3);

  g->addWidget(new QLabel(QStringLiteral("尺寸："), tab), 2, 0, Qt::AlignLeft);
  QComboBox* size = boundCombo(
      {QStringLiteral("1024x1024"), QStringLiteral("768x1024"), QStringLiteral("1024x768"),
       QStringLiteral("1536x1024"), QStringLiteral("1024x1536")},
      12, form_.var_img_size, QStringLiteral("cb_img_size"), tab);
  g->addWidget(padded(size, 4, 6, 2, 2), 2, 1, Qt::AlignLeft);
  g->addWidget(new QLabel(QStringLiteral("guidance_scale："), tab), 2, 2, Qt::AlignRight);
  auto* gs = boundNumber(1.0, 20.0, 0.1, 8, form_.var_img_gs, QStringLiteral("spn_img_gs"), tab);
  g->addWidget(gs, 2, 3, Qt::AlignLeft);

  g->addWidget(new QLabel(QStringLiteral("负面提示（可选）："), tab), 3, 0, Qt::AlignLeft);
  g->addWidget(padded(entry(tab, form_.var_img_neg, QStringLiteral("ent_img_neg")), 4, 0, 2, 2), 3,
               1, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("高级 JSON（高级可选）："), tab), 4, 0, Qt::AlignLeft);
  g->addWidget(padded(entry(tab, form_.var_img_extra_json, QStringLiteral("ent_img_extra_json")), 4,
                      0, 2, 2),
               4, 1, 1, 3);
  g->setRowStretch(5, 1);
}

void InputTabs::buildVideoPage(QWidget* tab) {
  QGridLayout* g = pageGrid(tab);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);

  g->addWidget(new QLabel(QStringLiteral("生成方式："), tab), 0, 0, Qt::AlignLeft);
  QComboBox* input_mode =
      boundCombo({VIDEO_INPUT_TEXT, VIDEO_INPUT_IMAGE}, 12, form_.var_video_input_mode,
                 QStringLiteral("cb_video_input_mode"), tab);
  connect(input_mode, &QComboBox::activated, this, [this] { Q_EMIT videoInputChanged(); });
  g->addWidget(padded(input_mode, 4, 6, 2, 2), 0, 1, Qt::AlignLeft);
  g->addWidget(new QLabel(QStringLiteral("提示词 TXT（可选）："), tab), 0, 2, Qt::AlignRight);
  g->addWidget(
      padded(entry(tab, form_.var_prompt_txt, QStringLiteral("ent_prompt_txt_video")), 4, 0, 2, 2),
      0, 3);

  firstFrameLabel_ = new QLabel(QStringLiteral("首帧图 URL / TXT："), tab);
  firstFrameLabel_->setObjectName(QStringLiteral("lbl_video_image"));
  g->addWidget(firstFrameLabel_, 1, 0, Qt::AlignLeft);
  firstFrameEntry_ = entry(tab, form_.var_video_image_urls, QStringLiteral("ent_video_image"));
  new PathDropTarget(firstFrameEntry_, [this](const QStringList& paths) {
    dropSources(form_.var_video_image_urls, paths);
  });
  g->addWidget(padded(firstFrameEntry_, 4, 6, 2, 2), 1, 1, 1, 2);
  firstFramePick_ = button(QStringLiteral("选择 TXT"), ButtonStyle::Default, tab,
                           [this] { chooseTextFile(form_.var_video_image_urls); });
  firstFramePick_->setObjectName(QStringLiteral("btn_video_image"));
  g->addWidget(firstFramePick_, 1, 3);

  g->addWidget(new QLabel(QStringLiteral("提示词（每行一条）："), tab), 2, 0,
               Qt::AlignLeft | Qt::AlignTop);
  QPlainTextEdit* prompts =
      promptArea(tab, form_.txt_video_prompt, QStringLiteral("txt_video_prompt"), 5);
  g->addWidget(padded(prompts, 4, 0, 2, 2), 2, 1, 1, 3);

  g->addWidget(new QLabel(QStringLiteral("比例："), tab), 3, 0, Qt::AlignLeft);
  QComboBox* ratio =
      boundCombo({QStringLiteral("16:9"), QStringLiteral("9:16"), QStringLiteral("1:1"),
                  QStringLiteral("4:3"), QStringLiteral("3:4")},
                 8, form_.var_video_ratio, QStringLiteral("cb_video_ratio"), tab);
  g->addWidget(padded(ratio, 4, 6, 2, 2), 3, 1, Qt::AlignLeft);
  g->addWidget(new QLabel(QStringLiteral("分辨率："), tab), 3, 2, Qt::AlignRight);
  QComboBox* resolution =
      boundCombo({QStringLiteral("480p"), QStringLiteral("720p"), QStringLiteral("1080p")}, 8,
                 form_.var_video_res, QStringLiteral("cb_video_res"), tab);
  g->addWidget(padded(resolution, 4, 0, 2, 2), 3, 3, Qt::AlignLeft);

  g->addWidget(new QLabel(QStringLiteral("时长（秒）："), tab), 4, 0, Qt::AlignLeft);
  QComboBox* duration =
      boundCombo({QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                  QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("10")},
                 8, form_.var_video_duration, QStringLiteral("cb_video_duration"), tab);
  g->addWidget(padded(duration, 4, 6, 2, 2), 4, 1, Qt::AlignLeft);
  g->addWidget(new QLabel(QStringLiteral("轮询/超时："), tab), 4, 2, Qt::AlignRight);
  auto* timing = new QWidget(tab);
  auto* t = new QHBoxLayout(timing);
  t->setContentsMargins(0, 0, 0, 0);
  t->setSpacing(0);
  auto* poll = boundNumber(2, 30, 1, 5, form_.var_video_poll_sec,
                           QStringLiteral("spn_video_poll_sec"), timing);
  t->addWidget(poll);
  t->addWidget(new QLabel(QStringLiteral("秒 / "), timing));
  auto* limit = boundNumber(1, 120, 1, 5, form_.var_video_timeout_min,
                            QStringLiteral("spn_video_timeout_min"), timing);
  t->addWidget(limit);
  t->addWidget(new QLabel(QStringLiteral("分"), timing));
  g->addWidget(timing, 4, 3, Qt::AlignLeft);

  g->addWidget(new QLabel(QStringLiteral("高级 JSON（高级可选）："), tab), 5, 0, Qt::AlignLeft);
  g->addWidget(
      padded(entry(tab, form_.var_video_extra_json, QStringLiteral("ent_video_extra_json")), 4, 0,
             2, 2),
      5, 1, 1, 3);
  auto* note = new QLabel(QStringLiteral("说明：默认用常规参数就够了；只有遇到字段报错或特殊需求时"
                                         "，再填写“高级 JSON”。Seedance 2.0 "
                                         "作为实验入口保留，失败时建议切回推荐质量。"),
                          tab);
  note->setStyleSheet(QStringLiteral("color: #666;"));
  g->addWidget(padded(note, 0, 0, 4, 0), 6, 0, 1, 4, Qt::AlignLeft);
  g->setRowStretch(7, 1);
}

}  // namespace lumitrel
