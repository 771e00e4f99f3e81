// The models Lumitrel knows, as data: a table compiled in (models.json in
// this folder) and a user's models.json beside the settings, which adds a
// model or changes a built-in one field by field. The window's lists, the
// checks before a run, the estimate, lumitrel-batch and the task tables all
// read the table installed here.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "catalogue/model_rules.h"

namespace lumitrel {

inline const QString kUserModelsFileName = QStringLiteral("models.json");

// What the table says a model costs; figures a user's price file does not
// name come from here. Amounts < 0: not given.
struct ModelPrices {
  QString currency;
  double image = -1, reference_image = -1;
  std::map<QString, double> image_by_size;  // preset word (upper case) -> per image
  double video = -1, video_audio = -1, video_flex = -1, video_audio_flex = -1;
  // A million video tokens at a resolution ("1080p"), and with an input
  // (reference) video, where the price depends on them.
  std::map<QString, double> video_by_resolution;
  double video_input = -1;
  std::map<QString, double> video_input_by_resolution;
  bool secondary = false;  // figures from secondary sources
};

struct ModelEntry {
  QString id;            // the international site's id
  QString cn_id;         // the China site's id ("doubao-" + id unless the file says otherwise)
  QString plan_id;       // the subscription plan's name; empty: the plan has none of its own
  QStringList families;  // lower case, without vendor prefix or date
  QStringList aliases;   // earlier or other listed ids sent as this one
  QString label;         // the name the model list shows
  bool listed = true;    // offered in the window's list and probed
  bool is_default = false;
  ModelRules rules;
  ModelPrices prices;     // the international site's
  ModelPrices cn_prices;  // the China site's; empty: none known
};

class ModelTable {
 public:
  // The built-in table. Never fails: a test holds the compiled file to it.
  static ModelTable built_in();
  // Reads a table from JSON text; on failure, `error` names the line
  // ("第 12 行：…") and the result is empty.
  static ModelTable parse(const QByteArray& text, QString* error);
  // This table with a user's file laid over it: a model with a known id
  // (any site form or alias) changes the fields it names, any other is
  // added. On failure `error` names the line, and this table is returned as
  // it was.
  ModelTable with_user_file(const QByteArray& text, QString* error) const;

  const std::vector<ModelEntry>& entries() const { return entries_; }
  // The entry of an id in any site form, alias or date, or nullptr.
  const ModelEntry* find(const QString& model) const;
  QStringList ids(const QString& mode) const;  // listed, in table order
  QString default_id(const QString& mode) const;

 private:
  std::vector<ModelEntry> entries_;
  // The raw JSON of each entry, so that a user's file changes only the
  // fields it names.
  std::vector<std::string> raw_;
};

// The table every reader uses: the built-in one until `install_model_table`.
const ModelTable& model_table();
// Replaces the table for all readers. Earlier tables stay alive, so rules
// handed out before remain valid; called at start-up, before any run.
void install_model_table(ModelTable table);
// Reads the user's file at `path` (absent: the built-in table) and installs
// the result. Returns what to log: empty when there is nothing to say, else
// why the file was refused or what it added.
QString load_user_models(const QString& path);

// The built-in table's text, as compiled in.
QByteArray built_in_models_json();

}  // namespace lumitrel
