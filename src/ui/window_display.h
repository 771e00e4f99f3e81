// What the window shows that is no setting of a run: where the run stands,
// its progress, hints and summaries. Bound to labels as form values are, and
// never read by the engine. Two of them (the advanced panel and the preview
// open) are window state the settings file keeps.
#pragma once

#include "catalogue/tx.h"
#include "engine/form/form_value.h"
#include "engine/run/run_state.h"

namespace lumitrel {

class WindowDisplay {
 public:
  using K = FormValue::Kind;

  FormValue status{K::Text, tx("状态")};
  FormValue progress_text{K::Text, tx("进度")};
  FormValue progress{K::Real, tx("进度")};
  FormValue mode_hint{K::Text, tx("模式提示")};
  FormValue site_summary{K::Text, tx("站点")};
  FormValue key_saved{K::Text, tx("Key 状态")};
  FormValue preview_open{K::Flag, tx("预览窗口")};
  FormValue show_advanced{K::Flag, tx("高级设置")};
  FormValue show_grid{K::Flag, tx("变量与对比")};

  // The run's state; `status` shows it, and whoever follows `status` reads it here.
  // A run that finished with `failed` attempts says so ("完成（失败 2）").
  RunState runState() const { return runState_; }
  void setRunState(RunState state, qint64 failed = 0) {
    runState_ = state;
    endedWithFailures_ = state == RunState::Finished && failed > 0;
    status.set_text(endedWithFailures_ ? tx("完成（失败 %1）").arg(failed) : run_state_text(state));
  }
  // Shown in the warning colour.
  bool endedWithFailures() const { return endedWithFailures_; }
  bool runIsOn() const { return run_is_on(runState_); }

 private:
  RunState runState_ = RunState::Ready;
  bool endedWithFailures_ = false;
};

}  // namespace lumitrel
