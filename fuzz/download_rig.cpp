/*
 * Runs the card's queries once and keeps the results for the life of the process, one download per
 * store. A first pass queries the stores and gathers the reports; a second adds the shared lists
 * and reports and numbers every result as an item.
 */
#include "fuzz/download_rig.h"

namespace kfuzz {

const Downloads& AllDownloads() {
  static const Downloads* all = [] {
    auto* d = new Downloads();
    CardRig& rig = CardRig::Get();
    QueryResults lists;
    rig.QueryListsAndScreens(&lists);
    const auto& stores = rig.card().stores;
    std::vector<QueryResults> results(stores.size());
    QueryResults reports;
    for (size_t i = 0; i < stores.size(); ++i) {
      rig.QueryDataStore(i, CardGroup::Setup, &results[i]);
      for (const char* name : {"Report50160.dat", "Report32145.dat"})
        if (results[i].files.count(name)) reports.files[name] = results[i].files[name];
    }
    for (size_t i = 0; i < stores.size(); ++i) {
      Download one;
      one.storeId = stores[i].id;
      one.results = std::move(results[i]);
      for (const char* name : {"StoreListScreen.dat", "StoreListTask.dat"})
        if (lists.files.count(name)) one.results.files[name] = lists.files[name];
      // insert leaves existing names alone, so a monitor's own report wins over the shared one.
      if (stores[i].kind == 1) one.results.files.insert(reports.files.begin(), reports.files.end());
      // The size before push_back is the index this download is about to get.
      for (const auto& [name, bytes] : one.results.files) d->items.push_back({d->stores.size(), name});
      if (!one.results.setup.empty()) d->items.push_back({d->stores.size(), kSetupBuffer});
      if (!one.results.limits.empty()) d->items.push_back({d->stores.size(), kLimitsBuffer});
      d->stores.push_back(std::move(one));
    }
    return d;
  }();
  return *all;
}

}  // namespace kfuzz
