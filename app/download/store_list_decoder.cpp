#include "app/download/store_list_decoder.h"

#include "app/download/download_texts.h"
#include "app/model/texts/translation.h"
#include "app/model/work_folder.h"
#include "app/platform/cp1252.h"

namespace ks::download {

namespace {

constexpr uint16_t kTagStoreId = 256, kTagTime = 257, kTagDate = 258, kTagName = 259;
constexpr size_t kNameBytes = 40;

// One entry's fields as the file gives them.
struct ListItem {
  uint16_t id = 0;
  uint8_t hour = 0, minute = 0, second = 0;
  uint16_t millisecond = 0;
  uint16_t year = 0;
  uint8_t month = 0, day = 0;
  std::string name;
};

template <typename Entry>
void SetDateAndTime(Entry& e, const ListItem& item) {
  e.Hour = item.hour;
  e.Minute = item.minute;
  e.Second = item.second;
  e.Millisecond = item.millisecond;
  e.Year = item.year;
  e.Month = item.month;
  e.Day = item.day;
}

// Reads the tag word and checks it; false (after the message) when it is not `tag`.
bool ExpectTag(io::FileReader& f, uint16_t tag, const char* item, DownloadUi& ui) {
  if (TagOf(ReadField<uint16_t>(f)) == tag) return true;
  ui.ShowMessage(texts::Translate("QueryStoreList - Error decoding ") + item);
  return false;
}

template <typename Entry>
void Decode(io::FileReader& f, std::vector<Entry>& list, ListControl control, DecoderContext& context, bool dataStore,
            bool widenId) {
  const uint16_t count = ReadField<uint16_t>(f);
  list.resize(count);
  size_t complete = 0;
  try {
    for (; complete < count; ++complete) {
      Entry& e = list[complete];
      if constexpr (requires { e.EventCount; }) {
        e.EventCount = 0;
        e.DetailedEventCount = 0;
      }
      ListItem item;
      if (!ExpectTag(f, kTagStoreId, "store_id_block", context.ui)) break;
      item.id = ReadField<uint16_t>(f);
      e.StoreId = widenId ? static_cast<decltype(e.StoreId)>(static_cast<int16_t>(item.id))
                          : static_cast<decltype(e.StoreId)>(item.id);
      if (!ExpectTag(f, kTagTime, "time_block", context.ui)) break;
      item.hour = ReadField<uint8_t>(f);
      item.minute = ReadField<uint8_t>(f);
      item.second = ReadField<uint8_t>(f);
      item.millisecond = ReadField<uint16_t>(f);
      if (!ExpectTag(f, kTagDate, "date_block", context.ui)) break;
      item.year = ReadField<uint16_t>(f);
      item.month = ReadField<uint8_t>(f);
      item.day = ReadField<uint8_t>(f);
      if (!ExpectTag(f, kTagName, "description_block", context.ui)) break;
      char name[kNameBytes];
      ReadBytes(f, name, kNameBytes);
      size_t n = 0;
      while (n < kNameBytes && name[n] != '\0') ++n;
      // Data stores take their date from the overview, not from the list.
      if (!dataStore) {
        if constexpr (requires { e.Hour; }) SetDateAndTime(e, item);
      }
      e.Description = text::Cp1252ToUtf8(std::string_view(name, n));
      // The library's name of a damaged entry is shown in the user's language;
      // the entry keeps it, by which the dialog knows it.
      const bool invalid = e.Description == kInvalidStoreName;
      context.ui.AddListLine(control, invalid ? Dx(DialogLabel::CadenaInvalidStore) : e.Description,
                             static_cast<int32_t>(complete));
    }
  } catch (...) {
    list.resize(complete);
    throw;
  }
  if (complete < count) {
    // A wrong tag: no stale or half-read entries behind the listed ones.
    list.resize(complete);
    return;
  }
  ReadField<uint16_t>(f);
  SkipEndBlockRest(f);
}

}  // namespace

void QueryStoreList(StoreKind kind, DecoderContext& context) {
  DownloadSession& s = context.session;
  if (kind != kStoreScreens && kind != kStoreTasks && kind != kStoreData) return;
  const std::string& name = kind == kStoreScreens ? s.StoreListScreenFile
                            : kind == kStoreTasks ? s.StoreListTaskFile
                                                  : s.StoreListDataFile;
  io::FileReader f;
  if (!OpenDataFile(WorkFolder() + name, f)) {
    context.ui.ShowMessage(Dx(DialogLabel::CadenaCantOpen) + " StoreList.dat");
    return;
  }
  switch (kind) {
    case kStoreScreens:
      s.FetchedScreens.clear();  // a new list: its screens are asked anew
      Decode(f, s.Screens, ListControl::CheckListPantallas, context, false, false);
      break;
    case kStoreTasks: Decode(f, s.Tasks, ListControl::ListaTasks, context, false, true); break;
    default: Decode(f, s.Measurements, ListControl::ListaMedidas, context, true, true); break;
  }
}

}  // namespace ks::download
