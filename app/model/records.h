// Every record class of the data model.
#pragma once

#include "app/model/base.h"
#include "app/model/event_records.h"
#include "app/model/medida.h"
#include "app/model/trend_records.h"
#include "app/model/type_codes.h"
