// Loads the built library the way the program does, by absolute path from
// bin/libs, and binds every export by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kestrum/zelvo_tavik.h"
#include "tests/link/support/temp_folder.h"

namespace zelvo {
namespace {

class LoadedLibrary : public testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KESTRUM_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    std::string path = std::string(bin) + "/libs/libZelvo_Tavik.so";
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
  }
  void TearDown() override {
    if (handle) dlclose(handle);
  }
  template <typename Fn>
  Fn Bind(const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
  }
  void* handle = nullptr;
};

TEST_F(LoadedLibrary, BindsEveryExportByName) {
  int bound = 0;
#define ZELVO_TAVIK_BIND(ret, name, args)                                \
  EXPECT_NE(Bind<name##_fn>(#name), nullptr) << "missing export " #name; \
  ++bound;
  ZELVO_TAVIK_EXPORTS(ZELVO_TAVIK_BIND)
#undef ZELVO_TAVIK_BIND
  EXPECT_EQ(bound, 33 + 2 + 7) << "33 ZelvoTavik_ exports, two Debug_ ones, the port device, the store shortfall, "
                                  "the trend's time step and erased entry, the port failure, the transfer plan and "
                                  "the version";
  // Internal symbols stay hidden.
  EXPECT_EQ(dlsym(handle, "_ZN5zelvo8ApiState5CheckEi"), nullptr);
}

TEST_F(LoadedLibrary, AFirstSessionThroughTheExports) {
  auto version = Bind<ZelvoTavik_Version_fn>("ZelvoTavik_Version");
  auto revision = Bind<ZelvoTavik_QueryDLLDataRevisionNr_fn>("ZelvoTavik_QueryDLLDataRevisionNr");
  auto init = Bind<ZelvoTavik_InitDLL_fn>("ZelvoTavik_InitDLL");
  auto open = Bind<ZelvoTavik_OpenFolder_fn>("ZelvoTavik_OpenFolder");
  auto cancel = Bind<ZelvoTavik_CancelDLL_fn>("ZelvoTavik_CancelDLL");
  auto mode = Bind<ZelvoTavik_GetDLLMode_fn>("ZelvoTavik_GetDLLMode");
  auto connect = Bind<ZelvoTavik_Connect_fn>("ZelvoTavik_Connect");
  ASSERT_TRUE(version && revision && init && open && cancel && mode && connect);

  EXPECT_STRNE(version(), "");
  int32_t rev = 0;
  EXPECT_EQ(revision(&rev), ZLV_NO_ERROR) << "allowed right after loading";
  EXPECT_EQ(rev, 16);
  EXPECT_EQ(open("/x/DATA"), ZLV_INVALID_SEQUENCE) << "InitDLL comes first";
  EXPECT_EQ(mode(), 0);

  std::string work = test::MakeTempFolder("lib") + "/work";
  EXPECT_EQ(init(work.c_str()), ZLV_NO_ERROR);
  std::string card = test::MakeTempFolder("card");
  test::WriteFile(card + "/zelvo/data/used.idx", "x");
  EXPECT_EQ(open((card + "/ZELVO/DATA").c_str()), ZLV_NO_ERROR);
  char id[15000];
  EXPECT_EQ(connect(1, 115200, id), ZLV_INVALID_SEQUENCE);
  EXPECT_EQ(cancel(), ZLV_NO_ERROR);
}

}  // namespace
}  // namespace zelvo
