// Blanks the passwords of its own arguments as fmkeep does, then prints what
// /proc/self/cmdline shows (NULs as '|') and the parsed password.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "fmkeep/app/command_line.h"

int main(int argc, char** argv) {
  fmkeep::TCommandLine line = fmkeep::ParseCommandLine(argc, argv);
  fmkeep::BlankPasswordArguments(argc, argv);
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : shown) {
    if (c == '\0') c = '|';
  }
  std::cout << "cmdline=" << shown << "\npassword=" << line.Password << "\n";
  return 0;
}
