// The program's arguments as UTF-8. On Windows, argv holds them in the ANSI
// code page, where a name outside it ("Σύστημα.evtx" under Windows-1252) is
// lost; they are taken from the wide command line instead.
#pragma once

#include <string>
#include <vector>

namespace zivirozo::cli {

class Utf8Arguments {
  public:
    Utf8Arguments(int argc, char** argv);
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;

    int argc() const { return static_cast<int>(strings_.size()); }
    char** argv() { return pointers_.data(); }

  private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;  // into strings_, then a null as argv ends
};

}  // namespace zivirozo::cli
