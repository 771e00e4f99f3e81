// The order of a run of stories: a shot that opens on the previous shot's
// last frame waits until that shot has its chosen take; independent shots and
// stories go to whichever lane is free. A shot whose previous one failed is
// handed out only to be recorded as not made, with why. Takes made as drafts
// get their final once one is chosen; the finals are what the story joins.
// Shared by the lanes; every call is safe from any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "engine/records/journal.h"

namespace lumitrel {

class StoryBoard {
 public:
  // A plan's attempt as the board sees it.
  struct Node {
    qint64 k = 0;          // the plan's attempt
    AttemptInputs inputs;  // as planned: its story place, prompt and own images
    int take = 0;
    bool final = false;  // the final of the shot's chosen draft
  };
  struct Options {
    // A shot of several takes with none named waits for pick() (the window);
    // otherwise its first take that succeeded is taken (lumitrel-batch).
    bool wait_for_picks = false;
    // Drafts only: no final is made in this run.
    bool stop_after_drafts = false;
  };
  // `made`: the takes earlier runs of the same stories made. A take planned
  // again is taken as made when it would open on the same image with the same
  // prompt (a table run again after its drafts); a final, when it is of the
  // same draft.
  StoryBoard(std::vector<Node> nodes, const std::vector<StoryTake>& made, Options options);

  struct Outcome {
    bool ok = false;
    QString file, last_frame, task_id;
    std::optional<qint64> seed;
  };
  struct Next {
    qint64 k = 0;
    QString opening;     // the image the shot opens on (a previous last frame); empty: its own
    QString draft_task;  // a final: the chosen draft's task
    std::optional<qint64> seed;   // … and its seed
    QString blocked;              // not to be sent: why
    std::optional<Outcome> made;  // made before, as it would be now: nothing to send
  };
  // The next attempt to run; waits while some are running or a pick is
  // awaited. Nothing once none is left or `stopped()` holds.
  std::optional<Next> take(const std::function<bool()>& stopped);

  // What came of a handed-out attempt.
  void finished(qint64 k, const Outcome& outcome);

  // Chooses the take a shot's story goes on from; false (and why) when it is
  // not awaiting one or the take has no result.
  bool pick(const QString& story, int shot, int take, QString* why = nullptr);

  // Shots whose takes are done and await a pick, said once each.
  struct Awaiting {
    QString story;
    int shot = 0;
    QStringList files;  // take 1, 2, … (empty: that take failed)
  };
  std::vector<Awaiting> take_new_waits();
  // Chosen takes not yet written to the journal, said once each.
  struct Picked {
    QString story;
    int shot = 0, take = 0;
  };
  std::vector<Picked> take_new_picks();

  // A story whose every shot has its chosen take (and its final, when drafted).
  struct Cut {
    QString story;
    QStringList clips;
    std::vector<int> shots;
    std::vector<AttemptInputs> inputs;  // what made each clip
    bool fresh = false;                 // a shot of it was made in this run
  };
  std::vector<Cut> complete_stories() const;
  // A story whose shots made so far have their takes, but which has fewer
  // of them than its table gives it: not joined, and said so.
  struct Short {
    QString story;
    std::vector<int> have;  // the shots it has
    int of = 0;             // the shots its table gives it
  };
  std::vector<Short> short_stories() const;
  // The attempts never handed out (a stop, the cost cap, finals left for later).
  std::vector<qint64> never_started() const;
  bool drafts_only() const { return options_.stop_after_drafts; }

 private:
  struct Made {
    Outcome outcome;
    AttemptInputs inputs;
  };
  struct Shot {
    int takes = 1, pick = 0;
    std::map<int, Outcome> done;               // take -> outcome
    std::map<int, AttemptInputs> made_inputs;  // take -> what made it
    std::map<int, Made> candidates;            // take -> made before, planned again
    std::set<qint64> pending;                  // take attempts not yet finished
    int chosen = 0;                            // 0: not yet; -1: failed
    qint64 final_k = -1;  // the final's attempt; -1: the chosen take is the clip
    std::optional<Outcome> final_done;
    AttemptInputs final_inputs;
    std::optional<Made> final_made;  // a final made before
    bool waiting = false, wait_told = false, picked_written = false, from_earlier = false;
  };
  Shot* shot_of(const QString& story, int shot);
  Shot* previous_of(const QString& story, int shot);
  void settle(const QString& story, int number, Shot& s);
  bool ready(const Node& n, Next& next);
  bool anything_can_change() const;

  std::vector<Node> nodes_;
  std::vector<bool> handed_;
  std::map<QString, std::map<int, Shot>> stories_;
  std::map<QString, int> wanted_shots_;  // a story's shots, as its table gives them
  Options options_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  qint64 running_ = 0;
};

}  // namespace lumitrel
