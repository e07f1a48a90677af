// The names Windows keeps for devices, as a rule on the name alone: no
// Windows call, so that the host's tests hold it too.
#ifndef COMMON_WIN32_DEVICE_NAMES_H_
#define COMMON_WIN32_DEVICE_NAMES_H_

#include <cstddef>
#include <cwchar>
#include <initializer_list>

// Whether the last part of `name` is one that Windows keeps for a device:
// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case, with any
// extension. Such a name opens the device, or fails as the device does
// (a printer that is not there): either way it names no file.
inline bool NamesADevice(const wchar_t* name) {
  const wchar_t* part = name;
  for (const wchar_t* at = name; *at != L'\0'; ++at) {
    if (*at == L'\\' || *at == L'/' || *at == L':') part = at + 1;
  }
  std::size_t length = 0;
  while (part[length] != L'\0' && part[length] != L'.') ++length;
  if (length != 3 && length != 4) return false;
  wchar_t base[5] = {};
  for (std::size_t i = 0; i < length; ++i) {
    base[i] = part[i] >= L'a' && part[i] <= L'z' ? static_cast<wchar_t>(part[i] - L'a' + L'A') : part[i];
  }
  if (length == 4) {
    if (base[3] < L'1' || base[3] > L'9') return false;
    base[3] = L'\0';
    return std::wcscmp(base, L"COM") == 0 || std::wcscmp(base, L"LPT") == 0;
  }
  for (const wchar_t* reserved : {L"CON", L"PRN", L"AUX", L"NUL"}) {
    if (std::wcscmp(base, reserved) == 0) return true;
  }
  return false;
}

#endif  // COMMON_WIN32_DEVICE_NAMES_H_
