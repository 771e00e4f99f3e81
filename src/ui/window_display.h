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
  RunState runState() const { return runState_; }
  void setRunState(RunState state) {
    runState_ = state;
    status.set_text(run_state_text(state));
  }
  bool runIsOn() const { return run_is_on(runState_); }

 private:
  RunState runState_ = RunState::Ready;
};

}  // namespace lumitrel
