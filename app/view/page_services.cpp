#include "app/view/page_services.h"

namespace ks::view {

PageServices& InstalledPageServices() {
  static PageServices services;
  return services;
}

}  // namespace ks::view
