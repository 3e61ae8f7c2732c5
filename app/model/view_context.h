// What the model asks of the measurement view windows, without knowing them.
//
// Record services that depend on "the measurement being shown" (the status
// marks of a unit text, the container's mode) ask through this interface. The
// program installs its implementation; tests install a fake.
#pragma once

namespace ks {

class ViewContext {
 public:
  virtual ~ViewContext() = default;
  // Instrument type character ('5' for the Tavik family) of the measurement of
  // the active view window; 0 when there is none.
  virtual char ActiveDeviceType() const = 0;
};

// The installed context; nullptr until the program (or a test) installs one.
ViewContext* CurrentViewContext();
void InstallViewContext(ViewContext* context);

// True when a view window is active and its measurement is of instrument type '5'.
bool ActiveViewIsType5();

}  // namespace ks
