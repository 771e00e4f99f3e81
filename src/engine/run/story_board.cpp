/*
 * Hands the attempts of a run of stories to its lanes in an order that respects what each shot
 * opens on, and settles which take a story goes on from. The constructor merges the planned nodes
 * with takes made earlier; after that, lanes loop between take, which blocks until a node can
 * start, and finished, which stores the outcome and may settle the shot. Each node handed out must
 * be answered by one finished call, or the running count stays up and waiting lanes do not end by
 * themselves. A pick from the user can also settle a shot and wakes the lanes. Shared state is
 * guarded by m_; the helpers settle, ready and anything_can_change take no lock and rely on their
 * callers holding it.
 */
#include "engine/run/story_board.h"
#include "catalogue/tx.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>

namespace lumitrel {

namespace {

// What a take opens on, as a word to compare: a made take counts as the one
// planned when both open on the same file (or keyframe prompt) with the same prompt.
QString opening_key(const AttemptInputs& in, const QString& opening) {
  // The keyframe is compared by its prompt text, so no image file is needed to tell whether two
  // takes open alike.
  if (in.story.opening == kOpeningKeyframe)
    return in.prompt + u'\n' + QStringLiteral("keyframe:") + in.story.keyframe;
  const QString image = !opening.isEmpty() ? opening : in.source;
  // Just the file name of the opening counts, so a/x.png and b/x.png match; the further images are
  // compared as written.
  return in.prompt + u'\n' + QFileInfo(image).fileName() + u'\n' + in.images.join(u'\n');
}

}  // namespace

StoryBoard::StoryBoard(std::vector<Node> nodes, const std::vector<StoryTake>& made, Options options)
    : nodes_(std::move(nodes)), handed_(nodes_.size(), false), options_(options) {
  // Story, shot and take of each draft or plain take this run plans; it separates earlier takes
  // that may stand in for a planned one from those that are simply done.
  std::set<std::tuple<QString, int, int>> planned;
  for (const Node& n : nodes_) {
    const StoryPlace& place = n.inputs.story;
    if (place.story.isEmpty()) continue;  // a clip of its own in a table of stories
    wanted_shots_[place.story] = std::max(wanted_shots_[place.story], place.shots);
    Shot& s = stories_[place.story][place.shot];
    s.takes = std::max(s.takes, place.takes);
    s.pick = place.pick;
    if (n.final) {
      // A final is kept out of pending, because settle waits for pending takes and the final
      // itself waits for settle.
      s.final_k = n.k;
      s.final_inputs = n.inputs;
    } else {
      s.pending.insert(n.k);
      s.made_inputs[n.take] = n.inputs;
      planned.insert({place.story, place.shot, n.take});
    }
  }
  // What earlier runs made: a retried shot keeps its good takes, and a shot
  // made whole before goes on from the take it went on from then.
  std::map<std::pair<QString, int>, int> picked;
  for (const StoryTake& t : made) {
    wanted_shots_[t.story] = std::max(wanted_shots_[t.story], t.inputs.story.shots);
    Shot& s = stories_[t.story][t.shot];
    const Made m{Outcome{true, t.file, t.last_frame, t.task_id, t.inputs.seed}, t.inputs};
    // A draft task in the inputs marks a final, which is kept apart so that it is not counted as a
    // take of the shot.
    if (!t.inputs.draft_task.isEmpty()) {
      s.final_made = m;  // the final of one of its drafts
      continue;
    }
    // Not done yet, even though a result exists: what the planned take will open on may depend on
    // an earlier shot, so ready compares the two once that is known.
    if (planned.count({t.story, t.shot, t.take})) {
      s.candidates[t.take] = m;
      continue;
    }
    // The run plans nothing for this shot, so it stands wholly on earlier takes, and takes grows
    // to the highest take number found.
    if (s.pending.empty() && s.final_k < 0) {
      s.from_earlier = true;
      s.takes = std::max(s.takes, t.take);
    }
    s.done[t.take] = m.outcome;
    s.made_inputs[t.take] = t.inputs;
    if (t.picked) picked[{t.story, t.shot}] = t.take;
  }
  for (auto& [story, shots] : stories_) {
    for (auto& [number, s] : shots) {
      if (s.from_earlier && !s.done.empty()) {
        const auto p = picked.find({story, number});
        // Without a recorded pick the first entry of done is used.
        s.chosen = p != picked.end() ? p->second : s.done.begin()->first;
        s.picked_written = true;  // in the journal already
        // A shot made whole before joins with its final, when it had one.
        if (s.final_made && s.final_made->inputs.draft_task == s.done[s.chosen].task_id)
          s.final_done = s.final_made->outcome;
      }
      // Returns at once for shots chosen above; for a retried shot it may already settle on an
      // earlier good take, before any lane starts.
      settle(story, number, s);
    }
  }
}

StoryBoard::Shot* StoryBoard::shot_of(const QString& story, int shot) {
  auto st = stories_.find(story);
  if (st == stories_.end()) return nullptr;
  auto s = st->second.find(shot);
  return s == st->second.end() ? nullptr : &s->second;
}

StoryBoard::Shot* StoryBoard::previous_of(const QString& story, int shot) {
  auto st = stories_.find(story);
  if (st == stories_.end()) return nullptr;
  // lower_bound finds the first shot numbered at or above this one, and the entry before it is the
  // nearest lower shot: with shots 1 and 3 known, the previous of 3 is 1.
  auto s = st->second.lower_bound(shot);
  if (s == st->second.begin()) return nullptr;
  return &std::prev(s)->second;
}

// Decides the take a shot goes on from once what it needs is in.
void StoryBoard::settle(const QString& story, int number, Shot& s) {
  // chosen is 0 while undecided, a take number once settled, and -1 when no take can be used. A
  // settled shot is not reopened, so later outcomes leave the choice alone.
  if (s.chosen != 0) return;
  auto ok = [&](int t) {
    auto d = s.done.find(t);
    return d != s.done.end() && d->second.ok;
  };
  // A take named in the plan has no fallback: while it is pending the shot stays undecided, and if
  // it fails the shot is settled as -1 even when other takes succeeded.
  if (s.pick > 0) {
    if (ok(s.pick)) {
      s.chosen = s.pick;
    } else if (s.done.count(s.pick) ||
               std::none_of(nodes_.begin(), nodes_.end(), [&](const Node& n) {
                 return n.inputs.story.story == story && n.inputs.story.shot == number &&
                        !n.final && n.take == s.pick && s.pending.count(n.k);
               })) {
      s.chosen = -1;  // the named take failed, or is not made in this run
    }
    return;
  }
  if (!options_.wait_for_picks || s.takes == 1) {
    // The first take that succeeds, in take order.
    for (int t = 1; t <= s.takes; ++t) {
      if (ok(t)) {
        s.chosen = t;
        return;
      }
      // Take order beats finishing order: if take 2 succeeds while take 1 is out, the shot waits,
      // and take 2 is chosen only if take 1 fails. Once nothing is pending, numbers without an
      // outcome are skipped.
      if (!s.done.count(t) && !s.pending.empty()) return;  // still to come
    }
    s.chosen = -1;
    return;
  }
  // The user is asked after the last pending take has ended, and only if at least two succeeded.
  if (!s.pending.empty()) return;
  std::vector<int> good;
  for (const auto& [t, o] : s.done) {
    if (o.ok) good.push_back(t);
  }
  if (good.empty()) {
    s.chosen = -1;
  } else if (good.size() == 1) {
    s.chosen = good.front();
  } else {
    s.waiting = true;  // the user picks
  }
}

// False means not yet. True means the node can be handed out, which includes a blocked one: it
// carries its reason in next.blocked instead of waiting for something that cannot come.
bool StoryBoard::ready(const Node& n, Next& next) {
  const StoryPlace& place = n.inputs.story;
  if (place.story.isEmpty()) return true;
  Shot& s = stories_[place.story][place.shot];
  if (n.final) {
    // With stop_after_drafts finals are held back for the whole run and so show up in
    // never_started.
    if (options_.stop_after_drafts || s.chosen == 0) return false;
    if (s.chosen < 0) {
      next.blocked = tx("没有可用的草稿，成片未开始：“重试失败项”会重做草稿");
      return true;
    }
    next.draft_task = s.done[s.chosen].task_id;
    next.seed = s.done[s.chosen].seed;
    // An earlier final is reused only if it was made from the draft chosen now; after a different
    // pick it is made anew.
    if (s.final_made && s.final_made->inputs.draft_task == next.draft_task)
      next.made = s.final_made->outcome;
    return true;
  }
  if (place.opening == kOpeningPrevious) {
    Shot* prev = previous_of(place.story, place.shot);
    if (!prev) {
      // A retried shot whose previous one is no longer known opens as it did.
      if (n.inputs.source.isEmpty()) {
        next.blocked = tx("此镜头没有上一镜，未开始");
        return true;
      }
      next.opening = n.inputs.source;
    } else if (prev->chosen == 0) {
      // The previous shot is undecided, so this one waits; shots with another kind of opening do
      // not pass here and can start side by side.
      return false;
    } else if (prev->chosen < 0) {
      next.blocked = tx("上一镜未成功，此镜头未开始：“重试失败项”（--retry-failed）从上一镜继续");
      return true;
    } else if (const Outcome& o = prev->done[prev->chosen]; o.last_frame.isEmpty()) {
      next.blocked =
          tx("上一镜没有返回尾帧，此镜头未开始：可把它的首帧图片写进此行的“图片”列再运行");
      return true;
    } else {
      next.opening = o.last_frame;
    }
  }
  // The opening is settled by now, so an earlier take can be compared. If the previous shot now
  // ends on another frame file, the keys differ and the take is made again.
  if (auto c = s.candidates.find(n.take); c != s.candidates.end()) {
    if (opening_key(c->second.inputs, c->second.inputs.source) ==
        opening_key(n.inputs, next.opening))
      next.made = c->second.outcome;
  }
  return true;
}

bool StoryBoard::anything_can_change() const {
  // A running attempt may settle a shot when it finishes, and so free the nodes behind it.
  if (running_ > 0) return true;
  if (!options_.wait_for_picks) return false;
  // A pick the user has still to make lets the story go on.
  for (const auto& [story, shots] : stories_) {
    for (const auto& [number, s] : shots) {
      if (s.chosen == 0 && s.waiting) return true;
    }
  }
  return false;
}

std::optional<StoryBoard::Next> StoryBoard::take(const std::function<bool()>& stopped) {
  std::unique_lock lock(m_);
  while (true) {
    if (stopped()) return std::nullopt;
    // The scan restarts from the first node on each pass, so the earliest ready one wins, and a
    // waiting story does not hold up the nodes after it.
    for (size_t i = 0; i < nodes_.size(); ++i) {
      if (handed_[i]) continue;
      Next next;
      next.k = nodes_[i].k;
      if (!ready(nodes_[i], next)) continue;
      handed_[i] = true;
      ++running_;
      return next;
    }
    // Nothing is ready, running or waiting for a pick, so the remaining nodes cannot start and the
    // lane ends.
    if (!anything_can_change()) return std::nullopt;
    // A stop is seen within a moment even when nothing finishes.
    cv_.wait_for(lock, std::chrono::milliseconds(200));
  }
}

void StoryBoard::finished(qint64 k, const Outcome& outcome) {
  {
    std::lock_guard lock(m_);
    --running_;
    const auto n =
        std::find_if(nodes_.begin(), nodes_.end(), [&](const Node& x) { return x.k == k; });
    if (n != nodes_.end() && !n->inputs.story.story.isEmpty()) {
      const QString& story = n->inputs.story.story;
      Shot& s = stories_[story][n->inputs.story.shot];
      if (n->final) {
        s.final_done = outcome;
      } else {
        // Must come before settle, which would otherwise count this take as still to come and
        // leave the shot undecided.
        s.pending.erase(k);
        s.done[n->take] = outcome;
        settle(story, n->inputs.story.shot, s);
      }
    }
  }
  // Called after the lock is released, so that woken lanes can take it at once.
  cv_.notify_all();
}

bool StoryBoard::pick(const QString& story, int shot, int take, QString* why) {
  {
    std::lock_guard lock(m_);
    Shot* s = shot_of(story, shot);
    auto refuse = [&](const QString& text) {
      if (why) *why = text;
      return false;
    };
    if (!s) return refuse(tx("本次运行没有故事“%1”的镜头 %2").arg(story).arg(shot));
    // A settled shot refuses a second pick, since later shots may already have opened on its last
    // frame.
    if (s->chosen != 0) return refuse(tx("镜头 %1 已选定第 %2 条").arg(shot).arg(s->chosen));
    auto d = s->done.find(take);
    if (d == s->done.end() || !d->second.ok)
      return refuse(tx("第 %1 条没有结果，不能选用").arg(take));
    s->chosen = take;
  }
  cv_.notify_all();
  return true;
}

std::vector<StoryBoard::Awaiting> StoryBoard::take_new_waits() {
  std::lock_guard lock(m_);
  std::vector<Awaiting> out;
  for (auto& [story, shots] : stories_) {
    for (auto& [number, s] : shots) {
      if (s.chosen != 0 || !s.waiting || s.wait_told) continue;
      // Marks the wait as reported, so repeated calls from several lanes return it once.
      s.wait_told = true;
      Awaiting a{story, number, {}};
      for (int t = 1; t <= s.takes; ++t) {
        auto d = s.done.find(t);
        // A take without a result leaves an empty entry, so that position t - 1 still means take
        // t: with take 2 of 3 failed the list is file, empty, file.
        a.files << (d != s.done.end() && d->second.ok ? d->second.file : QString());
      }
      out.push_back(std::move(a));
    }
  }
  return out;
}

std::vector<StoryBoard::Picked> StoryBoard::take_new_picks() {
  std::lock_guard lock(m_);
  std::vector<Picked> out;
  for (auto& [story, shots] : stories_) {
    for (auto& [number, s] : shots) {
      // Picks taken over from earlier runs are already marked as written and are not returned
      // here.
      if (s.chosen > 0 && !s.picked_written) {
        s.picked_written = true;
        out.push_back({story, number, s.chosen});
      }
    }
  }
  return out;
}

std::vector<StoryBoard::Cut> StoryBoard::complete_stories() const {
  std::lock_guard lock(m_);
  std::vector<Cut> out;
  for (const auto& [story, shots] : stories_) {
    Cut cut{story, {}, {}, {}, false};
    bool whole = true;
    for (const auto& [number, s] : shots) {
      const auto in = s.made_inputs.find(s.chosen);
      // A draft is never joined: its final is.
      const bool drafted =
          s.final_k >= 0 || s.final_done || (in != s.made_inputs.end() && in->second.draft);
      // One shot without a usable clip drops the whole story; for a drafted shot that means a
      // final that succeeded, not just a chosen draft.
      if (s.chosen <= 0 || (drafted && !(s.final_done && s.final_done->ok))) {
        whole = false;
        break;
      }
      cut.clips << (drafted ? s.final_done->file : s.done.at(s.chosen).file);
      cut.shots.push_back(number);
      AttemptInputs inputs = in != s.made_inputs.end() ? in->second : AttemptInputs{};
      // The seed is taken from the outcome, as the planned inputs may hold a different one.
      inputs.seed = s.done.at(s.chosen).seed;
      cut.inputs.push_back(std::move(inputs));
      // One shot planned in this run is enough to make the cut fresh; a story resting wholly on
      // earlier takes stays not fresh.
      cut.fresh = cut.fresh || !s.from_earlier;
    }
    if (const auto w = wanted_shots_.find(story);
        w != wanted_shots_.end() && cut.clips.size() < w->second)
      whole = false;  // shots of it are still to be made
    if (whole && !cut.clips.isEmpty()) out.push_back(std::move(cut));
  }
  return out;
}

std::vector<StoryBoard::Short> StoryBoard::short_stories() const {
  std::lock_guard lock(m_);
  std::vector<Short> out;
  for (const auto& [story, shots] : stories_) {
    const auto w = wanted_shots_.find(story);
    // Compares the shots known to the board, failed ones included, with the number wanted: of 5
    // wanted with 1, 2 and 4 known and 4 failed, the story is listed with 1 and 2.
    if (w == wanted_shots_.end() || static_cast<int>(shots.size()) >= w->second) continue;
    Short s{story, {}, w->second};
    for (const auto& [number, shot] : shots) {
      if (shot.chosen > 0) s.have.push_back(number);
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<qint64> StoryBoard::never_started() const {
  std::lock_guard lock(m_);
  std::vector<qint64> out;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    // Blocked nodes were handed out as well, so they are not among these.
    if (!handed_[i]) out.push_back(nodes_[i].k);
  }
  return out;
}

}  // namespace lumitrel
