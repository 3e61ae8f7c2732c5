// A ChainUi that remembers what the download chain showed, and a job runner
// that holds each job until the test lets it end.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/download/download_chain.h"
#include "tests/download/fake_download_ui.h"

namespace fake {

class ChainUiLog : public DownloadUiLog, public ks::download::ChainUi {
 public:
  using InfoEdit = ks::download::InfoEdit;
  // DownloadUi through the log.
  void SetStatusText(const std::string& t) override { DownloadUiLog::SetStatusText(t); }
  void SetLoadingText(const std::string& t) override { DownloadUiLog::SetLoadingText(t); }
  void ShowMessage(const std::string& t) override { DownloadUiLog::ShowMessage(t); }
  void ClearList(ListControl l) override { DownloadUiLog::ClearList(l); }
  void AddListLine(ListControl l, const std::string& t, int32_t item) override {
    DownloadUiLog::AddListLine(l, t, item);
  }
  void SetConfigurationText(const std::string& t) override { DownloadUiLog::SetConfigurationText(t); }
  void SetAppModeText(const std::string& t) override { DownloadUiLog::SetAppModeText(t); }
  void ShowMonitorPreviewNotice() override { DownloadUiLog::ShowMonitorPreviewNotice(); }
  void SelectFirstParameter() override { DownloadUiLog::SelectFirstParameter(); }
  bool Checked(ks::download::CheckBox box) const override { return DownloadUiLog::Checked(box); }
  void SetCheckBox(ks::download::CheckBox box, bool checked, bool enabled) override {
    DownloadUiLog::SetCheckBox(box, checked, enabled);
  }

  void SetProgress(uint32_t position, uint32_t maximum) override {
    progress = position;
    progressMax = maximum;
  }
  void SetTimerEnabled(bool on) override { timer = on; }
  void SetEdit(InfoEdit edit, const std::string& text) override { edits[edit] = text; }
  void EnableSelection() override { ++selectionEnabled; }
  void SetSelectionEnabled(bool enabled, bool) override { selection = enabled; }
  void DisableDownloadControls() override { downloadEnabled = false; }
  void SetDownloadEnabled(bool on) override { downloadEnabled = on; }
  void FillWindowLists() override { ++windowListFills; }
  void SelectWholeWindow() override { ++wholeWindowSelections; }
  void RequestClose() override { ++closeRequests; }
  void SetDialogHidden(bool hidden) override { hiddenChanges.push_back(hidden); }
  std::string DateTimeText(ks::DateTime t) override { return dateText ? dateText(t) : "date"; }
  void ShowScreenImage(const std::string& path) override { screenImages.push_back(path); }
  void ResetScratchBar() override { ++scratchBarResets; }
  bool KeepWhatIsWhole(const std::string& text, const std::string& caption) override {
    keepQuestions.push_back(caption + ": " + text);
    return keep;
  }

  uint32_t progress = 0, progressMax = 0;
  bool timer = false, selection = true, downloadEnabled = true;
  std::map<InfoEdit, std::string> edits;
  int selectionEnabled = 0, windowListFills = 0, wholeWindowSelections = 0, closeRequests = 0, scratchBarResets = 0;
  std::vector<bool> hiddenChanges;
  std::vector<std::string> screenImages;
  std::vector<std::string> keepQuestions;             // caption: text
  bool keep = true;                                   // the answer to each
  std::function<std::string(ks::DateTime)> dateText;  // a date-time's text; none: "date"
};

// Runs the body at once but keeps the completion until Finish (a job "running").
class HeldJobRunner : public ks::download::JobRunner {
 public:
  void Start(ks::download::DownloadJob job, std::function<int32_t()> body, std::function<void(int32_t)> done) override {
    jobs.push_back(job);
    result_ = body();
    done_ = std::move(done);
  }
  bool Running() const override { return static_cast<bool>(done_); }
  void Terminate() override { ++terminations; }
  // Ends the held job with its own result, or with result when given.
  void Finish(int32_t result = -1) {
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(result < 0 ? result_ : result);
  }
  std::vector<ks::download::DownloadJob> jobs;
  int terminations = 0;

 private:
  std::function<void(int32_t)> done_;
  int32_t result_ = 0;
};

}  // namespace fake
