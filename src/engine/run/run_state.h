// Where a run stands. The engine reports it as this enum; the texts people
// read are made from it in one place, so no code decides by comparing them.
#pragma once

#include <QString>

#include "catalogue/tx.h"

namespace lumitrel {

enum class RunState { Ready, Running, Paused, Stopping, Stopped, Finished };

// "就绪", "运行中", "已暂停", "停止中", "已停止", "完成".
inline QString run_state_text(RunState state) {
  static const QString texts[] = {tx("就绪"),   tx("运行中"), tx("已暂停"),
                                  tx("停止中"), tx("已停止"), tx("完成")};
  return texts[static_cast<int>(state)];
}

// A run is on: running, paused or stopping.
inline bool run_is_on(RunState state) {
  return state == RunState::Running || state == RunState::Paused || state == RunState::Stopping;
}

}  // namespace lumitrel
