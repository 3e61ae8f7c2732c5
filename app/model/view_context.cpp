#include "app/model/view_context.h"

namespace ks {

namespace {
ViewContext* g_context = nullptr;
}

ViewContext* CurrentViewContext() { return g_context; }
void InstallViewContext(ViewContext* context) { g_context = context; }

bool ActiveViewIsType5() { return g_context && g_context->ActiveDeviceType() == '5'; }

bool ActiveViewIsType5(const DataWindow* view) { return view && view->DeviceType() == '5'; }

DataWindow* ActiveDataWindow() { return g_context ? g_context->ActiveDataWindow() : nullptr; }

}  // namespace ks
