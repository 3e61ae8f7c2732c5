#include "app/model/base.h"
#include "app/model/bounded_array.h"
#include "app/model/records.h"
