// clipboard.cpp - the text clipboard: the program's Windows-1252 bytes converted to and from the
// UTF-8 that the backends' clipboards hold.
#include "platform/backend.h"
#include "platform/keymap.h"
#include "platform/platform.h"

namespace plat {

bool setClipboardText(const char* text) {
    const std::string utf8 = utf8FromCp1252(text ? text : "");
    return detail::backendOps().setClipboard(utf8.c_str());
}

bool getClipboardText(HostString& out) {
    out.clear();
    HostString utf8;
    if (!detail::backendOps().getClipboard(utf8)) return false;
    const std::string bytes = cp1252FromUtf8(std::string_view(utf8.data(), utf8.size()), true);
    out.assign(bytes.data(), bytes.size());
    return true;
}

} // namespace plat
