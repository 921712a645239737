#include "platform/win/known_folders.h"

#include "platform/win/desktop_root.h"

namespace win {

std::filesystem::path GetKnownFolder(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::LocalAppData:
            return DesktopDir("local");
        case KnownFolder::RoamingAppData:
            return DesktopDir("roaming");
        case KnownFolder::Temp:
            return DesktopDir("temp");
    }
    return {};
}

}  // namespace win
