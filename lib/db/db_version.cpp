// Version string of the database library.
extern "C" __attribute__((visibility("default"))) const char* KestrumDB_Version() { return "5.3.0.0"; }
