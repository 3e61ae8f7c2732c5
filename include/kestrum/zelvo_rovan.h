// The limit-sending library of the older Rovan family, libZelvo_Rovan.so: its
// four entry points (each returns 0 or a result code; texts are UTF-8) and a
// SetPortDevice like the instrument library's, which says which device a
// port number means. The program loads it by absolute path from libs/.
#pragma once

#include <cstdint>

extern "C" {
using ZelvoRovan_InitCommunication_fn = int32_t (*)(int32_t port, int32_t baud, char* buffer128);
using ZelvoRovan_Connect_fn = int32_t (*)(int32_t port, int32_t baud, char* buffer128);
using ZelvoRovan_Disconnect_fn = int32_t (*)();
using ZelvoRovan_ProgramLimits_fn = int32_t (*)(const char* folder, const char* fileName, int32_t slot);
using ZelvoRovan_SetPortDevice_fn = int32_t (*)(uint32_t port, const char* devicePath);
}
