// WebView2.h includes "EventToken.h"; mingw-w64 ships the header in lower case.
#include <eventtoken.h>
