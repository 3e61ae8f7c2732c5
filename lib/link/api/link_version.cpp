// Version string of the instrument link library.
#include "kestrum/zelvo_tavik.h"

const char* ZelvoTavik_Version() { return "5.3.0.0"; }
