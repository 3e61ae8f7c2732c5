// Writes the seed inputs of the fuzz targets into <folder>/<target>/: the
// files of the store maker's card (each behind the byte that chooses it), the
// coded streams of its screens, the result files the instrument library
// writes from that card, and database archives the database library writes
// from a record of every stored kind.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/model/record_owner.h"
#include "app/model/records.h"
#include "fuzz/card_rig.h"
#include "fuzz/download_rig.h"
#include "fuzz/fuzz_folder.h"
#include "kestrum/kestrum_db_api.h"
#include "kestrum/record_images.h"
#include "tests/model/record_factory.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Chosen(size_t index, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> seed{static_cast<uint8_t>(index)};
  seed.insert(seed.end(), bytes.begin(), bytes.end());
  return seed;
}

std::string Safe(std::string name) {
  for (char& c : name)
    if (c == '/' || c == ' ' || c == '(' || c == ')') c = '_';
  return name;
}

void CardSeeds(const fs::path& out) {
  kfuzz::CardRig& rig = kfuzz::CardRig::Get();
  const struct {
    kfuzz::CardGroup group;
    const char* target;
  } kTargets[] = {{kfuzz::CardGroup::Setup, "fuzz_card_setup"},
                  {kfuzz::CardGroup::Trend, "fuzz_card_trend"},
                  {kfuzz::CardGroup::Events, "fuzz_card_events"},
                  {kfuzz::CardGroup::Screens, "fuzz_card_screens"}};
  for (const auto& t : kTargets) {
    const fs::path folder = out / t.target;
    fs::create_directories(folder);
    const auto& files = rig.Files(t.group);
    for (size_t i = 0; i < files.size() && i < 256; ++i) {
      const std::string name = std::to_string(i) + "-" + fs::path(files[i].path).filename().string();
      kfuzz::WriteBytes((folder / name).string(), Chosen(i, files[i].bytes));
    }
  }
}

// The coded streams of the card's screen files, from their magic text on.
void ScreenImageSeeds(const fs::path& out) {
  const fs::path folder = out / "fuzz_screen_image";
  fs::create_directories(folder);
  static const char kMagic[] = "FBRLE2D";
  for (const kfuzz::CardFile& f : kfuzz::CardRig::Get().Files(kfuzz::CardGroup::Screens)) {
    const auto at = std::search(f.bytes.begin(), f.bytes.end(), kMagic, kMagic + sizeof kMagic);
    if (at == f.bytes.end()) continue;
    kfuzz::WriteBytes((folder / fs::path(f.path).filename()).string(), std::vector<uint8_t>(at, f.bytes.end()));
  }
}

// Each result of the decoders' target behind the byte that chooses it.
void ResultSeeds(const fs::path& out) {
  const fs::path folder = out / "fuzz_download_results";
  fs::create_directories(folder);
  const kfuzz::Downloads& all = kfuzz::AllDownloads();
  for (size_t i = 0; i < all.items.size() && i < 256; ++i) {
    const kfuzz::ResultItem& item = all.items[i];
    const kfuzz::QueryResults& r = all.stores[item.download].results;
    const std::vector<uint8_t>& bytes = item.name == kfuzz::kSetupBuffer    ? r.setup
                                        : item.name == kfuzz::kLimitsBuffer ? r.limits
                                                                            : r.files.at(item.name);
    kfuzz::WriteBytes((folder / (std::to_string(i) + "-" + Safe(item.name))).string(), Chosen(i, bytes));
  }
}

// An archive of a record of each given code and two screens.
bool WriteArchive(const std::string& path, const std::vector<uint8_t>& codes) {
  const int32_t h = InitiateDBInstance();
  if (!h) return false;
  std::vector<ks::OwnedRecord> records;
  for (uint8_t code : codes)
    if (ks::OwnedRecord r = ks::test::NewRecordOfClass(code)) {
      r->timeStamp = 40179.0 + records.size() / 1440.0;
      records.push_back(std::move(r));
    }
  ks::db::Configuration header{};
  char owner[] = "Owner";
  header.texts[0] = {5, 0, owner};
  header.deviceType = '5';
  header.itemCount = static_cast<int32_t>(records.size());
  bool ok = SaveToHXQX(h, path.c_str(), &header) == 1;
  for (const auto& r : records) ok = ok && WriteData(h, r.get()) == 1;
  std::vector<uint8_t> bitmap(64);
  for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<uint8_t>(i * 3);
  for (int k = 0; k < 2; ++k) {
    ks::db::layout::ScreenImage screen{};
    screen.header.type = 66;
    screen.length = static_cast<uint32_t>(bitmap.size() / (k + 1));
    screen.bytes = bitmap.data();
    ok = ok && SaveScreen(h, &screen) == 1;
  }
  ok = WriteEnd(h) == 1 && ok;
  Clear(h);
  return ok;
}

void ArchiveSeeds(const fs::path& out) {
  const fs::path folder = out / "fuzz_db_archive";
  fs::create_directories(folder);
  std::vector<uint8_t> all;
  std::vector<std::vector<uint8_t>> byFamily(ks::db::kStoredFamilyCount);
  for (size_t code = 0; code < ks::db::kRecordCodeCount; ++code) {
    const ks::db::CodeImage& image = ks::db::kCodeImages[code];
    if (image.stored && image.family != ks::db::StoredFamily::EventoVessor) all.push_back(image.code);
    if (image.stored) byFamily[static_cast<size_t>(image.family)].push_back(image.code);
  }
  if (!WriteArchive((folder / "all-kinds.hxqx").string(), all)) throw std::runtime_error("archive of all kinds");
  for (size_t f = 0; f < byFamily.size(); ++f)
    if (!byFamily[f].empty() &&
        !WriteArchive((folder / ("family-" + std::to_string(f) + ".hxqx")).string(), {byFamily[f].front()}))
      throw std::runtime_error("archive of family " + std::to_string(f));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds <folder>\n");
    return 2;
  }
  try {
    const fs::path out = fs::absolute(argv[1]);
    kfuzz::FuzzFolder();
    CardSeeds(out);
    ScreenImageSeeds(out);
    ResultSeeds(out);
    ArchiveSeeds(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
