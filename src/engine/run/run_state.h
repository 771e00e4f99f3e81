// Where a run stands. The engine reports it as this enum; the texts people
// read are made from it in one place, so no code decides by comparing them.
#pragma once

#include <QString>

namespace lumitrel {

enum class RunState { Ready, Running, Paused, Stopping, Stopped, Finished };

// "就绪", "运行中", "已暂停", "停止中", "已停止", "完成".
inline QString run_state_text(RunState state) {
  static const QString texts[] = {QStringLiteral("就绪"),   QStringLiteral("运行中"),
                                  QStringLiteral("已暂停"), QStringLiteral("停止中"),
                                  QStringLiteral("已停止"), QStringLiteral("完成")};
  return texts[static_cast<int>(state)];
}

// A run is on: running, paused or stopping.
inline bool run_is_on(RunState state) {
  return state == RunState::Running || state == RunState::Paused || state == RunState::Stopping;
}

}  // namespace lumitrel
