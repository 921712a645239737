// The load and unload hooks of libfernlink.so. This object is linked after every other one, so
// the loader runs its constructor after the static initialisers of the plug-in's code (the log's
// and the IMAP session's globals).
//
// The unload hook is registered from the load hook rather than being a destructor function: the
// destructors of the library's globals are registered as they are constructed and run before
// the library's destructor functions, at exit and at unload alike. Registered after them, the
// unload hook runs first, while the log and the IMAP session still exist.

#include <cstdlib>

extern "C" void FernlinkLoad();
extern "C" void FernlinkUnload();

namespace {

void UnloadHook() {
    FernlinkUnload();
}

__attribute__((constructor)) void LoadHook() {
    FernlinkLoad();
    (void)std::atexit(UnloadHook);  // tied to this library: runs when it is unloaded, or at exit
}

}  // namespace
