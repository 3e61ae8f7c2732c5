/*
 * Turns a failed connection attempt into the message the user reads. For the two port result codes
 * the library is asked which kind of port failure it met, then the device's group and the user's
 * membership in it are looked up, and together these choose a dialog text whose numbered marks are
 * filled in. Where that yields no words, the text of the result code is used instead. Nothing is
 * kept between calls.
 */
#include "app/download/port_failure.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/download/download_texts.h"
#include "app/download/instrument_library.h"
#include "app/model/ui_seam.h"
#include "kestrum/result_code.h"

namespace ks::download {

namespace {

// text with each "%n" replaced by the n-th of fields.
std::string Filled(std::string text, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string mark = "%" + std::to_string(i + 1);
    // The search resumes behind the inserted text, so a device name that itself contains "%1"
    // cannot keep this loop running.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + fields[i].size()))
      text.replace(at, mark.size(), fields[i]);
  }
  return text;
}

std::string SystemText(int32_t error) { return error > 0 ? std::strerror(error) : std::string(); }

}  // namespace

PortAccess AccessOfDevice(const std::string& device) {
  PortAccess a;
  if (const passwd* pw = ::getpwuid(::getuid())) a.user = pw->pw_name;
  struct stat st {};
  // Both group bits are needed: mode 0660 passes, while 0640 returns here with an empty group,
  // which PortFailureText answers with the general denial text.
  if (::stat(device.c_str(), &st) != 0 || (st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return a;
  const group* gr = ::getgrgid(st.st_gid);
  if (!gr || !gr->gr_name) return a;
  a.group = gr->gr_name;
  for (char** member = gr->gr_mem; member && *member; ++member) a.listed = a.listed || a.user == *member;
  // A group's member list usually leaves out users who have it as their primary group, so the
  // primary group id is compared as well.
  if (const passwd* pw = ::getpwuid(::getuid())) a.listed = a.listed || pw->pw_gid == st.st_gid;
  std::vector<gid_t> held(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int n = ::getgroups(static_cast<int>(held.size()), held.data());
  // POSIX leaves open whether getgroups reports the effective group, hence the separate test.
  a.held =
      ::getegid() == st.st_gid || (n > 0 && std::find(held.begin(), held.begin() + n, st.st_gid) != held.begin() + n);
  return a;
}

std::string PortFailureText(uint32_t kind, int32_t systemError, const std::string& device, const PortAccess& access) {
  switch (kind) {
    case zelvo::kPortNoDevice: return Filled(Dx(DialogLabel::CadenaPortNoDevice), {device});
    case zelvo::kPortDeviceMissing: return Filled(Dx(DialogLabel::CadenaPortMissing), {device});
    case zelvo::kPortAccessDenied:
      if (access.group.empty() || access.user.empty()) return Filled(Dx(DialogLabel::CadenaPortDeniedOther), {device});
      // Let in since this session began: the session does not have the group yet.
      if (access.listed && !access.held)
        return Filled(Dx(DialogLabel::CadenaPortDeniedSession), {device, access.group, access.user});
      // The membership is already in force and access was still denied, so advice to join the
      // group would not help.
      if (access.listed) return Filled(Dx(DialogLabel::CadenaPortDeniedOther), {device});
      return Filled(Dx(DialogLabel::CadenaPortDenied), {device, access.group, access.user});
    case zelvo::kPortNotATerminal: return Filled(Dx(DialogLabel::CadenaPortNotSerial), {device});
    case zelvo::kPortSettingsRefused:
      return Filled(Dx(DialogLabel::CadenaPortSettings), {device, SystemText(systemError)});
    case zelvo::kPortOpenFailed:
      return Filled(Dx(DialogLabel::CadenaPortOpenFailed), {device, SystemText(systemError)});
    default: return {};
  }
}

std::string ConnectionFailureText(int32_t result, const std::string& device) {
  if (result == zelvo::ZLV_ILLEGAL_COMPORT || result == zelvo::ZLV_COMPORT_ALREADY_OPEN) {
    uint32_t kind = zelvo::kPortFailureNone;
    int32_t error = 0;
    if (zelvotavik::QueryPortFailure(&kind, &error) == zelvo::ZLV_NO_ERROR) {
      const std::string text = PortFailureText(kind, error, device, AccessOfDevice(device));
      // A kind without words gives an empty text and falls through to the result code below.
      if (!text.empty()) return text;
    }
  }
  std::string text = DownloadTexts().ResultCodeText(result);
  // A code without a text is shown as its bare number, so the box is not left empty.
  if (text.empty()) text = std::to_string(result);
  // Nothing answered on the device: which device, with the instrument's likely state.
  if (result == zelvo::ZLV_INSTRUMENT_IN_GPS_MODE && !device.empty())
    return Filled(Dx(DialogLabel::CadenaNoAnswerAt), {device, text});
  return text;
}

void ShowConnectionFailure(int32_t result, const std::string& device) {
  ShowMessageBox(ConnectionFailureText(result, device), Dx(DialogLabel::CadenaConnectionTitle), kMbIconError);
}

}  // namespace ks::download
