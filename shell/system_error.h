// Windows only: the system's own text for an error code, as the program
// shows it to the user.
#pragma once
#ifdef _WIN32

#include <string>

namespace brenwick {

// The system's text for `AError` in UTF-8, without its closing full stop and
// line break; empty when the system has none.
std::string SystemErrorText(unsigned long AError);

}  // namespace brenwick

#endif
