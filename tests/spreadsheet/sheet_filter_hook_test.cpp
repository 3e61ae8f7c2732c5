// The shell's filter dialog as the Spreadsheet page opens it: the main
// window's `TFrmSpreadFilter` on the page's view of its filter.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/model/texts/translated_text_table.h"
#include "app/pages/spreadsheet/sheet_page.h"
#include "app/shell/sheet_page_hooks.h"
#include "app/shell/small_forms.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

class FakeHost : public spreadsheet::SheetFilterHost {
 public:
  spreadsheet::SheetFilterMap& SheetFilter() override { return filter; }
  QString LoadCurrentText() const override { return {}; }
  void SetFilterImageIndex(int index) override { image = index; }
  spreadsheet::SheetFilterMap filter{{code::RMSVoltPhN, true}, {code::RMSCurrent, true}};
  int image = -1;
};

TEST(SheetFilterHook, TheMainWindowsDialogEditsThePagesFilter) {
  TestApp();
  texts::ParameterNameMap names;
  names.Build(texts::MainTextTable());
  QWidget main;
  auto* form = new TFrmSpreadFilter(&main, &names);
  InstallSpreadsheetPage(&main);
  FakeHost host;
  QTimer::singleShot(0, form, [form]() {
    for (int i = 0; i < form->CLBParams->count(); ++i)
      if (form->CLBParams->item(i)->data(Qt::UserRole).toUInt() == code::RMSCurrent)
        form->CLBParams->item(i)->setCheckState(Qt::Unchecked);
    form->BtnFilterClick();
  });
  EXPECT_TRUE(spreadsheet::InstalledSheetPageHooks().showFilterDialog(&main, host));
  EXPECT_FALSE(host.filter[code::RMSCurrent]);
  EXPECT_TRUE(host.filter[code::RMSVoltPhN]);
  EXPECT_EQ(host.image, 1);
  EXPECT_EQ(form->View, nullptr);

  QTimer::singleShot(0, form, [form]() { form->reject(); });
  EXPECT_FALSE(spreadsheet::InstalledSheetPageHooks().showFilterDialog(&main, host));
  view::InstalledPageServices() = view::PageServices();
  spreadsheet::InstalledSheetPageHooks() = spreadsheet::SheetPageHooks();
}

}  // namespace
}  // namespace ks::shell
