// Reads a program's version resource as Explorer's Details tab does, through
// GetFileVersionInfoW and VerQueryValueW, and writes it as "Key=value" lines
// in UTF-8: the fixed versions first, then the strings of the first language.
// Exit code 3 when the program has no version resource (wine's own failures
// to start a program end with 1).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Calls the conversion twice, first for the size and then for the bytes. The -1 length makes both
// count the terminator: "abc" gives 4, the string is sized to hold all 4, then cut to 3.
std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // 0 is a failed conversion and 1 a lone terminator; both become an empty string.
  if (size <= 1) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(size - 1));
  return bytes;
}

void WriteLine(const std::string& line) {
  // WriteFile bypasses the C runtime's text mode, so "\n" is not turned into "\r\n".
  const std::string bytes = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

std::string Numbers(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
         std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: version_resource_reader PROGRAM.exe\n", stderr);
    return 2;
  }
  const DWORD size = GetFileVersionInfoSizeW(argv[1], nullptr);
  constexpr int kNoVersionResource = 3;
  if (size == 0) return kNoVersionResource;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(argv[1], 0, size, block.data())) return kNoVersionResource;
  // VerQueryValueW returns pointers into block, so block must outlive them.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length))
    return kNoVersionResource;
  WriteLine("FILEVERSION=" + Numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
  WriteLine("PRODUCTVERSION=" + Numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
  WriteLine("FILETYPE=" + std::to_string(fixed->dwFileType));
  // Matches one entry of the Translation array, two WORDs; only the first entry is read.
  struct Translation {
    WORD language;
    WORD codePage;
  }* translation = nullptr;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof *translation) {
    // The three fixed lines are already written here, so exit code 3 can follow partial output.
    return kNoVersionResource;
  }
  for (const wchar_t* key : {L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
                             L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
    wchar_t path[128];
    // Language 0x0409 with code page 0x04B0 gives \StringFileInfo\040904b0\FileDescription.
    swprintf(path, sizeof path / sizeof *path, L"\\StringFileInfo\\%04x%04x\\%ls",
             translation->language, translation->codePage, key);
    wchar_t* value = nullptr;
    // An absent or empty string is left out without changing the exit code.
    if (VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&value), &length) &&
        length > 0) {
      WriteLine(Utf8(key) + "=" + Utf8(value));
    }
  }
  return 0;
}
