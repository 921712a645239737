/*
 * Keeps one process-wide function that opens a file in the desktop's program for it, replaceable
 * at run time. OpenDocument calls whichever opener is installed.
 */
#include "platform/outlook/gui/document_opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <utility>

namespace outlook::gui {
namespace {

bool OpenWithDesktop(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

DocumentOpener& Current() {
    // Made on first use and shared by both functions below.
    static DocumentOpener opener = OpenWithDesktop;
    return opener;
}

}  // namespace

DocumentOpener SetDocumentOpener(DocumentOpener opener) {
    // An empty opener is replaced by the default, so OpenDocument always has something to call.
    if (!opener) opener = OpenWithDesktop;
    return std::exchange(Current(), std::move(opener));
}

bool OpenDocument(const std::filesystem::path& file) {
    return Current()(file);
}

}  // namespace outlook::gui
