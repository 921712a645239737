#pragma once

#include "fernlink/imap/uObjectsFolderUser.h"

// How the rights of a folder's access control list are edited: the rules of the folder options
// page's six check boxes and what is sent to the server. `fernlink-sync permissions` grants rights
// through the same rules, so the page and the tool never disagree.
namespace fernlink {

// The rights the page shows as check boxes: l, r, i, d, c and a.
inline constexpr TIMAPRights BOX_RIGHTS =
    RIGHT_LOOKUP | RIGHT_READ | RIGHT_INSERT | RIGHT_DELETE | RIGHT_CREATE | RIGHT_ADMINISTER;
// The rights no box shows, which an edit keeps: s, w and p.
inline constexpr TIMAPRights KEPT_RIGHTS = RIGHT_SEEN | RIGHT_WRITE | RIGHT_POST;

// The boxes after the user ticks (or clears) the box of `right`, one of BOX_RIGHTS. Reading needs
// the folder to be visible, adding and deleting need reading: ticking Read items ticks Folder
// visible, ticking Add or Delete items ticks both; clearing Folder visible clears Read, Add and
// Delete items, clearing Read items clears Add and Delete items. Create subfolders and Administer
// bring nothing along. Only the BOX_RIGHTS bits of `boxes` are looked at and returned.
TIMAPRights TickRightsBox(TIMAPRights boxes, TIMAPRights right, bool ticked);

// An entry's rights after an edit of the boxes: s, w and p as they were, the rest from `boxes`.
TIMAPRights MergeBoxRights(TIMAPRights old, TIMAPRights boxes);

// What the server is sent for `rights`: whoever may add or delete items also gets keep-seen and
// write (s and w), since adding or deleting an item also changes flags.
TIMAPRights RightsToSend(TIMAPRights rights);

// The rights granted for a set given at once (the command line's letters): each box right in it
// ticked, in the page's order, the kept rights as given, then RightsToSend. "i" gives lrswi, as
// ticking Add items and applying does.
TIMAPRights GrantedRights(TIMAPRights rights);

}  // namespace fernlink
