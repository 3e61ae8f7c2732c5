#include "app/shell/pref_host.h"

#include <QAction>
#include <memory>

#include "app/charts/phase_colours.h"
#include "app/prefs/pref_form.h"
#include "app/shell/tvp.h"
#include "app/view/page_services.h"
#include "app/view/tven.h"

namespace ks::shell {

namespace {

// A measurement view's counters, lists, records and page panels.
class ViewAdapter : public prefs::PrefView {
 public:
  view::ViewWindowPort* view = nullptr;
  const charts::RecordCountTable& Counters() const override { return view->Counts; }
  bool HasWaveEvents() const override { return !view->EventoVessorList.empty(); }
  bool HasProfiles() const override { return !view->ProfileList.empty(); }
  int32_t InrushCount() const override { return view->CountInrushCurrent; }
  int32_t CountOfType(uint8_t code) const override { return view->measurement().records.CountOfType(code); }
  charts::GraficosPanel* PagePanel(int page) override { return view->Panel(page); }
};

class MainWindowHost : public prefs::PrefHost {
 public:
  explicit MainWindowHost(TVP* main) : main_(main) {}
  uint32_t TraceColor(const std::string& name) const override { return main_->TraceColor(name); }
  void SetTraceColor(const std::string& name, uint32_t colour) override { main_->SetTraceColor(name, colour); }
  bool MaxMinShown() const override { return main_->ViewMaxMinValues && main_->ViewMaxMinValues->isChecked(); }
  void SetMaxMinRestorePending() override { main_->MaxMinRestorePending = true; }
  void ViewMaxMinValuesClick() override { main_->ViewMaxMinValuesClick(); }
  prefs::PrefView* ActivePrefView() override {
    adapter_.view = loading_ ? loading_ : main_->ActiveWindowPort();
    return adapter_.view ? &adapter_ : nullptr;
  }
  TVP* main() const { return main_; }
  // The view being loaded counts as the active one while its load applies
  // the forms' colours.
  view::ViewWindowPort* loading_ = nullptr;

 private:
  TVP* main_;
  ViewAdapter adapter_;
};

std::unique_ptr<MainWindowHost>& Host() {
  static std::unique_ptr<MainWindowHost> host;
  return host;
}

}  // namespace

void InstallColourPreferences(TVP* main) {
  // The program's phase colours, before any page draws.
  charts::LoadPhaseColours();
  Host() = std::make_unique<MainWindowHost>(main);
  prefs::InstallPrefHost(Host().get());
  view::InstalledPageServices().applyGlobalColors = [](view::TVen& v, const std::string& form) {
    prefs::ColourPrefForm* f = prefs::FindColourForm(form);
    MainWindowHost* host = Host().get();
    if (!f || !host) return;
    host->loading_ = &v;
    f->ApplyGlobalColors();
    host->loading_ = nullptr;
  };
}

void DestroyColourForms(TVP* main) {
  if (!Host() || Host()->main() != main) return;
  QList<prefs::ColourPrefForm*> forms = main->findChildren<prefs::ColourPrefForm*>(Qt::FindDirectChildrenOnly);
  for (const prefs::FormDesc& d : prefs::FormDescriptors())
    for (qsizetype i = 0; i < forms.size(); ++i)
      if (forms[i]->desc().form == d.form) {
        delete forms[i];
        forms.removeAt(i--);
      }
  prefs::InstallPrefHost(nullptr);
  view::InstalledPageServices().applyGlobalColors = nullptr;
  Host().reset();
}

}  // namespace ks::shell
