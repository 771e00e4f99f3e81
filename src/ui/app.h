// The main window of Lumitrel: the form, the cards, the run commands, the
// key and site panel, mode and model selection with the probe, and the
// preview window. Everything here runs on the UI thread; background threads
// reach it only through `queue`.
#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/engine_host.h"
#include "engine/form.h"
#include "engine/run_engine.h"
#include "engine/ui_queue.h"
#include "settings/credential_store.h"
#include "ui/dialogs.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QVBoxLayout;

namespace lumitrel {

class PreviewCanvas;

struct ProbeResult {
  std::map<QString, QStringList> available_by_mode;
  // site form of a catalogue id (lower case) -> the dated id the site lists in its place
  std::map<QString, QString> stand_ins;
  qint64 total = 0;
};

class App : public QMainWindow, public EngineHost {
 public:
  struct Deps {
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<CredentialStore> store;
    EngineOptions engine;
    long connectivity_timeout = 15;
    ClientTimeouts probe_timeouts;
  };
  App();
  explicit App(Deps deps);
  ~App() override;

  // ---- state ----
  Form form;
  UiQueue queue;
  std::unique_ptr<RunEngine> engine;

  // preview
  QPixmap _img_tk;
  QWidget* preview_win = nullptr;
  PreviewCanvas* preview_canvas = nullptr;
  QString _preview_last_text;
  QString _preview_last_image_path;
  QString _preview_geometry;

  // key
  const QString _key_placeholder_token = QStringLiteral("__saved_key_mask__");
  bool _key_placeholder_active = false;
  std::optional<QString> _loaded_key;

  // probe
  std::atomic<bool> _probe_running{false};
  std::map<QString, ProbeResult> _probe_cache;  // guarded by probe_cache_m_
  std::map<QString, QStringList> _probed_available_by_mode;
  std::map<QString, QString> _probed_stand_ins;
  QString _probed_base_url;

  // widgets other parts and tests reach
  QLineEdit* ent_key = nullptr;
  QComboBox* cb_mode = nullptr;
  QComboBox* cb_model = nullptr;
  QGroupBox* advanced_card = nullptr;
  QComboBox* cb_base_preset = nullptr;
  QLineEdit* ent_base_url = nullptr;
  QPlainTextEdit* log = nullptr;
  QProgressBar* pb = nullptr;
  QTabWidget* nb = nullptr;
  QWidget* tab_edit = nullptr;
  QWidget* tab_img = nullptr;
  QWidget* tab_video = nullptr;
  QPlainTextEdit* txt_edit_prompt = nullptr;
  QPlainTextEdit* txt_img_prompt = nullptr;
  QPlainTextEdit* txt_video_prompt = nullptr;
  QComboBox* cb_edit_neg_tpl = nullptr;
  QComboBox* cb_img_size = nullptr;
  QComboBox* cb_video_input_mode = nullptr;
  QComboBox* cb_video_ratio = nullptr;
  QComboBox* cb_video_res = nullptr;
  QComboBox* cb_video_duration = nullptr;
  QLabel* lbl_video_image = nullptr;
  QLineEdit* ent_video_image = nullptr;
  QPushButton* btn_video_image = nullptr;

  // Told the length and task count of every queue drain (for the benchmarks).
  std::function<void(qint64 nanoseconds, size_t tasks)> drain_observer;

  // ---- run commands ----
  void start() { engine->start(); }
  void pause() { engine->pause(); }
  void resume() { engine->resume(); }
  void stop() { engine->stop(); }

  // ---- engine host ----
  QString effectiveKey() override;
  std::vector<Job> collectJobs() override;
  void saveSettings() override;
  std::map<QString, QString> modelStandIns(const QString& base_url) override;
  void showBox(BoxKind kind, const QString& title, const QString& text) override;
  void appendLog(const QString& text) override;
  void setProgress(qint64 done, qint64 total) override;
  void setProgressWithTimeLeft(qint64 done, qint64 total, qint64 seconds_left) override;
  void showImage(const QString& path) override;
  void showVideoPreview(const QString& path) override;

  // ---- main window ----
  void _build_ui();
  void _build_basic_card(QVBoxLayout* parent);
  void _build_input_tabs(QVBoxLayout* parent);
  void _build_run_card(QVBoxLayout* parent);
  void _build_log_panel(QVBoxLayout* parent);
  void _poll_queue();
  void _choose_out();
  void _open_outdir();
  void _bind_combobox_full_click(QComboBox* box);
  // A read-only combo box bound to a form value, named, with the full-click opening.
  QComboBox* bound_combo(const QStringList& items, int width_chars, FormValue& value,
                         const QString& name, QWidget* parent);

  // ---- input tabs ----
  void _build_tab_edit(QWidget* parent);
  void _build_tab_img(QWidget* parent);
  void _build_tab_video(QWidget* parent);
  void _apply_edit_neg_template(bool append = false);
  void _choose_text_to(FormValue& value);
  void drop_sources(FormValue& value, const QStringList& paths);

  // ---- key and site ----
  void _set_key_placeholder();
  void _on_key_entry_focus_in();
  void _save_key();
  void _sync_base_preset_by_url();
  void _refresh_site_summary();
  void _apply_advanced_panel_state(bool initial = false);
  void _toggle_advanced_panel();
  void _on_base_url_focus_out();
  void _on_base_preset_changed();
  void _test_connectivity();

  // ---- mode and model ----
  void _on_mode_changed();
  void _on_model_display_changed();
  void _on_notebook_tab_changed();
  void _refresh_mode_ui();
  void _set_mode_hint(const QString& mode);
  void _set_model_display_values(const QStringList& ids);
  QStringList _get_mode_candidate_models(const QString& mode) const;
  QStringList _get_mode_probe_available_models(const QString& mode) const;
  QStringList _get_mode_combobox_values(const QString& mode) const;
  void _safe_set_model_value(const QString& id);
  void _maybe_switch_to_available_model(const QString& mode);
  void _probe_models_async(const QString& reason = QStringLiteral("手动"));
  void _apply_model_probe_result(const QString& base, const ProbeResult& result,
                                 bool from_cache = false);
  bool probe_cached(const QString& cache_key) const;

  // ---- preview ----
  void _create_preview_window();
  void _open_preview_window();
  void _close_preview_window();
  void _clear_preview();
  void _on_preview_window_configure();
  void _on_preview_canvas_resize();
  void _draw_preview_text(const QString& text);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void shutdown();
  void grow_to_fit();
  void probe_body(QString key, QString base, QString cache_key);
  QString preview_geometry_text() const;

  Deps deps_;
  QGridLayout* basic_grid_ = nullptr;
  mutable std::mutex probe_cache_m_;
  std::thread probe_thread_;
  std::atomic<bool> probe_cancel_{false};
  bool shut_down_ = false;
  void write_log(const QString& lines);
  bool draining_ = false;
  QString pending_log_;
  // Inside a drain only the newest image result is decoded, once, at its end.
  QString pending_image_;
  // Likewise only the last progress of a drain is shown: a progress bar repaints at once.
  struct PendingProgress {
    qint64 done, total, seconds_left;  // seconds_left < 0: none shown
  };
  std::optional<PendingProgress> pending_progress_;
  void show_progress(qint64 done, qint64 total, qint64 seconds_left);
  QTimer* outdir_timer_ = nullptr;
  QString announced_outdir_;
  std::thread journal_scan_;  // names a folder's unfetched video tasks
  void scan_journal(const QString& folder);
};

}  // namespace lumitrel
