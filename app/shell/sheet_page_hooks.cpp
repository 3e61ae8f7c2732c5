#include "app/shell/sheet_page_hooks.h"

#include <QPointer>

#include "app/pages/spreadsheet/sheet_page.h"
#include "app/shell/small_forms.h"

namespace ks::shell {

namespace {

// The dialog's view of the page.
class FilterHostView : public SpreadsheetFilterView {
 public:
  explicit FilterHostView(spreadsheet::SheetFilterHost& host) : host_(host) {}
  std::map<uint8_t, bool>& SheetFilter() override { return host_.SheetFilter(); }
  QString LoadCurrentText() const override { return host_.LoadCurrentText(); }
  void SetFilterImageIndex(int index) override { host_.SetFilterImageIndex(index); }

 private:
  spreadsheet::SheetFilterHost& host_;
};

}  // namespace

void InstallSpreadsheetPage(QWidget* mainWindow) {
  spreadsheet::InstallSpreadsheetPage(view::InstalledPageServices());
  QPointer<QWidget> main = mainWindow;
  spreadsheet::InstalledSheetPageHooks().showFilterDialog = [main](QWidget*, spreadsheet::SheetFilterHost& host) {
    auto* form = main ? main->findChild<TFrmSpreadFilter*>(QStringLiteral("TFrmSpreadFilter")) : nullptr;
    if (form == nullptr) return false;
    FilterHostView view(host);
    form->View = &view;
    const bool ok = form->exec() == QDialog::Accepted;
    form->View = nullptr;
    return ok;
  };
}

}  // namespace ks::shell
