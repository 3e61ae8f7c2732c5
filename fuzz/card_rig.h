// A card folder made by the store maker and the instrument library's exports
// that read it, for the fuzz targets of the card's files and of the program's
// decoders of the library's result files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/store_maker/store_maker.h"

namespace kfuzz {

// The files of the card a target replaces.
enum class CardGroup {
  Setup,    // each data store's SETUP.BIN, MEAS.ADM and LIMITS.BIN
  Trend,    // the trend index, overview and trend files
  Events,   // the event index, event, waveform and half-cycle files
  Screens,  // the screen files and the store indexes of every store folder
};

struct CardFile {
  std::string path;
  int store = -1;              // the data store it belongs to (an index into the card's stores), -1 for none
  std::vector<uint8_t> bytes;  // as the store maker wrote it
};

// What one round of queries left: the result files by name and the direct buffers.
struct QueryResults {
  std::map<std::string, std::vector<uint8_t>> files;
  std::vector<uint8_t> setup, limits;  // the direct setup and limits buffers (empty when refused)
  int32_t overviewPixels = 0, trendRecords = 0, pixelSeconds = 0;
};

class CardRig {
 public:
  // The one rig of the process: the card in the fuzz folder, the library
  // started on a base folder beside it.
  static CardRig& Get();

  const tavik::store::Card& card() const { return card_; }
  // The card's files of a group, in a fixed order.
  const std::vector<CardFile>& Files(CardGroup group) const;

  // The exports that read a data store: the store list (of the store alone), the overview (which
  // selects the measurement) and those of the group: for Setup every export
  // (pixel information, setup, limits, device information, direct setup,
  // trend, event list, event details, power wave and the reports), for Trend
  // the pixel information and the trend, for Events the event list, the
  // event details and the power wave. Each result file is removed after the
  // call unless results keeps it.
  void QueryDataStore(size_t store, CardGroup group, QueryResults* results = nullptr);
  // The store lists of the screens, limits, tasks and data stores, and every
  // screen; with only set, those of that store folder alone ("SCREENS", ...).
  void QueryListsAndScreens(QueryResults* results = nullptr, const std::string& only = std::string());

  // File index (mod the group's count) replaced by the bytes, the exports
  // that read it called, the file put back.
  void RunWithFile(CardGroup group, size_t index, const uint8_t* data, size_t size);

 private:
  CardRig();
  void AddReportStore();
  void Collect(QueryResults* results);

  tavik::store::Card card_;
  std::string root_, base_, out_;
  std::map<CardGroup, std::vector<CardFile>> files_;
};

// The input of a card-file target: its first byte chooses the file of the
// group, the rest is the file.
void FuzzCardFile(CardGroup group, const uint8_t* data, size_t size);

}  // namespace kfuzz
