#pragma once

namespace kit {

class Pasteboard;

// The desktop's general clipboard as the process reaches it: copy and paste in text fields, the
// copy buttons of the invitation panels. The backend installs its pasteboard at start-up and a test
// installs a headless one; without one there is nothing to copy to or paste from. Main thread only.
class GeneralPasteboard {
public:
    // The pasteboard stays owned by the caller, who uninstalls it (nullptr) before it goes away.
    static void set(Pasteboard* pasteboard);
    // None when no pasteboard is installed.
    static Pasteboard* get();
};

} // namespace kit
