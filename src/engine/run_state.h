// Where a run stands. The engine reports it as this enum; the texts people
// read are made from it in one place, so no code decides by comparing them.
#pragma once

#include <QString>

namespace lumitrel {

enum class RunState { Ready, Running, Paused, Stopping, Stopped, Finished };

// "就绪", "运行中", "已暂停", "停止中", "已停止", "完成".
inline QString run_state_text(RunState state) {
  switch (state) {
    case RunState::Ready:
      return QStringLiteral("就绪");
    case RunState::Running:
      return QStringLiteral("运行中");
    case RunState::Paused:
      return QStringLiteral("已暂停");
    case RunState::Stopping:
      return QStringLiteral("停止中");
    case RunState::Stopped:
      return QStringLiteral("已停止");
    case RunState::Finished:
      return QStringLiteral("完成");
  }
  return {};
}

// A run is on: running, paused or stopping.
inline bool run_is_on(RunState state) {
  return state == RunState::Running || state == RunState::Paused || state == RunState::Stopping;
}

}  // namespace lumitrel
