// The file name of the command-line tool next to the program.
#pragma once

namespace brenwick {

#ifdef _WIN32
inline constexpr char kCliFileName[] = "skelmar.exe";
#else
inline constexpr char kCliFileName[] = "skelmar";
#endif

}  // namespace brenwick
