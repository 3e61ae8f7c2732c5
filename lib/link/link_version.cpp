// Version string of the instrument link library.
extern "C" __attribute__((visibility("default"))) const char* ZelvoTavik_Version() { return "5.3.0.0"; }
