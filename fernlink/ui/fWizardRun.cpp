#include "fernlink/ui/fWizardRun.h"

#include <QApplication>
#include <QLineEdit>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/store/uPSTStores.h"
#include "fernlink/store/uUtilsRegistry.h"
#include "fernlink/ui/fWizard.h"
#include "platform/win/gui/window_bridge.h"
#include "platform/win/interactive_desktop.h"
#include "platform/win/message_box.h"

namespace fernlink {

namespace {

void WriteSkipWizard(std::string_view value) {
    (void)RegWriteString(win::HKEY_CURRENT_USER, kSkipWizardKey, kSkipWizardValue, value);
}

void ReportSetupFailure(win::HWND ownerWindow, const TStoreSetupResult& result) {
    const std::string reason = DescribeSetupFailure(result);
    LogMessage("Setup wizard: " + reason);
    const std::string text = std::string(LoadResString(IDS_WIZARD_SETUP_FAILED)) + " " + reason +
                             ".\r\n\r\n" + std::string(LoadResString(IDS_WIZARD_OFFERED_AGAIN));
    (void)win::MessageBox(ownerWindow, text, LoadResString(IDS_WIZARD_CAPTION),
                          win::MB_OK | win::MB_ICONERROR);
}

}  // namespace

void RunSetupWizard(win::HWND ownerWindow, mapi::IMAPISession* session, bool force,
                    std::string& storeEntryId) {
    storeEntryId.clear();
    if (!force && RegReadString(win::HKEY_CURRENT_USER, kSkipWizardKey, kSkipWizardValue) == "1")
        return;
    if (!session) return;  // nothing could be set up
    {
        TPSTStoreList mapped;
        if (!com::Failed(ListPSTStores(session, mapped, PST_KIND_MAPPED)) && !mapped.empty()) {
            WriteSkipWizard("1");
            return;
        }
    }

    // A host without a desktop (headless, scripted) cannot show the wizard; it is offered at the
    // next start with one.
    if (!win::IsDesktopInteractive() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;

    TdlgWizard wizard(win::gui::WidgetOf(ownerWindow));
    wizard.Session = com::Ptr<mapi::IMAPISession>(session);
    wizard.ShowWizardPage(0);
    if (wizard.ShowModal() == mrOk) {
        const TStoreSetupResult result = wizard.ApplyWizard(storeEntryId);
        if (!result.Succeeded()) {
            ReportSetupFailure(ownerWindow, result);
            return;
        }
        LogMessage("Setup wizard: mailbox set up for " + wizard.edtMailbox->text().toStdString() +
                   " on " + wizard.edtAddress->text().toStdString());
        if (!force) WriteSkipWizard("1");
        return;
    }
    if (force) return;
    const int answer =
        win::MessageBox(nullptr, LoadResString(IDS_WIZARD_RUN_NEXT_TIME),
                        LoadResString(IDS_WIZARD_CAPTION), win::MB_YESNO | win::MB_ICONQUESTION);
    WriteSkipWizard(answer == win::IDYES ? "0" : "1");
}

}  // namespace fernlink
