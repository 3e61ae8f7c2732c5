#include "app/reports/standards/report_inputs.h"

#include "app/model/record_services.h"

namespace ks::reports {

OwnedRecord ContainerRecordReader::Copy(int32_t index) const {
  const Base* record = records_.ItemAt(index);
  return record ? CloneRecord(*record) : OwnedRecord();
}

}  // namespace ks::reports
