// Every form value of the main window, with the label that error messages
// use for it. The window owns one Form; the engine and job intake read it.
#pragma once

#include "catalogue/tx.h"
#include "engine/form/form_value.h"

namespace lumitrel {

struct Form {
  using K = FormValue::Kind;

  FormValue var_key{K::Text, QStringLiteral("Ark API Key")};
  FormValue var_base_url{K::Text, QStringLiteral("Base URL")};
  FormValue var_base_preset{K::Text, tx("站点预设")};
  FormValue var_mode{K::Text, tx("模式")};
  FormValue var_model{K::Text, tx("模型")};
  FormValue var_model_display{K::Text, tx("方案")};
  FormValue var_outdir{K::Text, tx("输出目录")};
  FormValue var_count{K::Int, tx("每条生成")};
  FormValue var_concurrency{K::Int, tx("并发数")};
  FormValue var_wm{K::Flag, tx("添加水印")};
  FormValue var_auto_preview{K::Flag, tx("自动打开预览")};
  FormValue var_prompt_txt{K::Text, tx("提示词 TXT")};

  FormValue var_edit_urls{K::Text, tx("图片 URL / URL TXT")};
  FormValue var_edit_mask{K::Text, tx("蒙版 URL")};
  FormValue var_edit_neg_template{K::Text, tx("常用模板")};
  FormValue var_edit_neg{K::Text, tx("负面提示")};
  FormValue var_edit_strength{K::Real, tx("重绘强度(0~1)")};
  FormValue var_edit_gs{K::Real, QStringLiteral("edit_gs")};
  FormValue var_edit_size{K::Text, QStringLiteral("edit_size")};
  FormValue var_edit_prompt_fallback{K::Text, tx("默认提示词")};
  FormValue var_edit_extra_json{K::Text, tx("高级 JSON")};

  FormValue var_img_size{K::Text, tx("尺寸")};
  FormValue var_img_neg{K::Text, tx("负面提示")};
  FormValue var_img_gs{K::Real, QStringLiteral("guidance_scale")};
  FormValue var_img_prompt_fallback{K::Text, tx("默认提示词")};
  FormValue var_img_extra_json{K::Text, tx("高级 JSON")};
  FormValue var_img_group{K::Flag, tx("组图")};
  FormValue var_img_max_images{K::Int, tx("最多张数")};

  FormValue var_video_input_mode{K::Text, tx("生成方式")};
  FormValue var_video_image_urls{K::Text, tx("首帧图 URL")};
  FormValue var_video_prompt_fallback{K::Text, tx("默认提示词")};
  FormValue var_video_ratio{K::Text, tx("比例")};
  FormValue var_video_res{K::Text, tx("分辨率")};
  FormValue var_video_duration{K::Text, tx("时长（秒）")};
  FormValue var_video_poll_sec{K::Int, tx("轮询间隔（秒）")};
  FormValue var_video_timeout_min{K::Int, tx("超时（分）")};
  FormValue var_video_extra_json{K::Text, tx("高级 JSON")};
  FormValue var_video_audio{K::Flag, tx("生成音频")};
  FormValue var_video_flex{K::Flag, tx("离线生成（约半价，可能需数小时）")};
  FormValue var_video_flex_hours{K::Int, tx("离线时限（小时）")};
  FormValue var_cancel_queued{K::Flag, tx("停止时取消排队中的视频任务")};
  // Empty: no limit.
  FormValue var_max_cost{K::Text, tx("费用上限")};
  FormValue var_write_metadata{K::Flag, tx("写入元数据")};
  // A tab's task table (a CSV path); set, it takes the place of the tab's lists.
  FormValue var_edit_table{K::Text, tx("任务表")};
  FormValue var_img_table{K::Text, tx("任务表")};
  FormValue var_video_table{K::Text, tx("任务表")};

  // What the newer image models take: empty / off is not sent.
  FormValue var_img_output_format{K::Text, tx("输出格式")};
  FormValue var_img_transparent{K::Flag, tx("透明背景")};
  FormValue var_img_optimize{K::Text, tx("提示词优化")};
  FormValue var_img_web_search{K::Flag, tx("联网搜索")};
  // Reference clips (links, one a line), what they are for, drafts, priority.
  FormValue var_video_ref_videos{K::Text, tx("参考视频 URL")};
  FormValue var_video_ref_audios{K::Text, tx("参考音频 URL")};
  FormValue var_video_task_type{K::Text, tx("参考方式")};
  FormValue var_video_draft{K::Flag, tx("先出草稿（480p）")};
  FormValue var_video_priority{K::Text, tx("优先级")};
  // Prompt templates and comparisons: variables ("颜色=红,蓝" a line), filled
  // in step or as a cross product, and the axes ("model=a,b" a line).
  FormValue var_prompt_vars{K::Text, tx("变量")};
  FormValue var_vars_in_step{K::Flag, tx("逐行对应")};
  FormValue var_grid_axes{K::Text, tx("对比")};
  // The window's "变量/对比" bar is closed: its values are kept for when it
  // opens again, and no run uses them meanwhile. Never saved.
  FormValue var_grid_closed{K::Flag, tx("变量与对比")};
  FormValue var_name_template{K::Text, tx("文件名模板")};
  FormValue var_notify_done{K::Flag, tx("完成时通知")};
  FormValue var_language{K::Text, tx("界面语言")};
  // No sound, even for attempts whose record asked for it (a retry after
  // the service refused only the generated audio).
  FormValue var_video_no_audio{K::Flag, tx("不生成音频")};

  // The three prompt areas, read like form values.
  FormValue txt_edit_prompt{K::Text, tx("提示词")};
  FormValue txt_img_prompt{K::Text, tx("提示词")};
  FormValue txt_video_prompt{K::Text, tx("提示词")};

  // Whether a tab's stored prompt is the built-in example (the settings file
  // held none of its own): its text is shown to be replaced, never sent as
  // though someone had written it.
  bool edit_prompt_example = false, img_prompt_example = false, video_prompt_example = false;
};

}  // namespace lumitrel
