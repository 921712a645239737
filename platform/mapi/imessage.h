#pragma once

#include "platform/mapi/iattach.h"
#include "platform/mapi/imapi_prop.h"
#include "platform/mapi/imapi_table.h"

namespace mapi {

// A message: properties, recipients and attachments, all transacted until SaveChanges. A message
// of a folder gets PR_ENTRYID at its first save; each save sets PR_LAST_MODIFICATION_TIME.
class IMessage : public IMAPIProp {
public:
    using Base = IMAPIProp;
    static constexpr com::IID iid{0x00020307, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // Rows of the saved attachments (PR_ATTACH_NUM and the attachments' properties).
    [[nodiscard]] virtual HRESULT GetAttachmentTable(ULONG flags, com::Ptr<IMAPITable>& table) = 0;
    // Opens attachment `attach_num` (MAPI_MODIFY or MAPI_BEST_ACCESS to change it).
    [[nodiscard]] virtual HRESULT OpenAttach(ULONG attach_num, const com::IID* iid, ULONG flags,
                                             com::Ptr<IAttach>& attach) = 0;
    // A new attachment; it joins the message when the attachment is saved.
    [[nodiscard]] virtual HRESULT CreateAttach(const com::IID* iid, ULONG flags, ULONG& attach_num,
                                               com::Ptr<IAttach>& attach) = 0;
    [[nodiscard]] virtual HRESULT DeleteAttach(ULONG attach_num, ULONG flags) = 0;

    // Rows of the recipients, each with PR_ROWID.
    [[nodiscard]] virtual HRESULT GetRecipientTable(ULONG flags, com::Ptr<IMAPITable>& table) = 0;
    // MODRECIP_ADD appends the rows (each gets a new PR_ROWID), MODRECIP_MODIFY replaces the
    // recipients with the rows' PR_ROWID, MODRECIP_REMOVE removes them; no flag replaces all
    // recipients with the rows.
    [[nodiscard]] virtual HRESULT ModifyRecipients(ULONG flags, const RowSet& rows) = 0;
};

inline constexpr const com::IID& IID_IMessage = IMessage::iid;

}  // namespace mapi
