// Version string of the database library.
#include "kestrum/kestrum_db_api.h"

const char* KestrumDB_Version() { return "5.3.0.0"; }
