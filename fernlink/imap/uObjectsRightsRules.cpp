#include "fernlink/imap/uObjectsRightsRules.h"

namespace fernlink {

TIMAPRights TickRightsBox(TIMAPRights boxes, TIMAPRights right, bool ticked) {
    boxes &= BOX_RIGHTS;
    if (ticked) {
        boxes |= right & BOX_RIGHTS;
        if (right & RIGHT_READ) boxes |= RIGHT_LOOKUP;
        if (right & (RIGHT_INSERT | RIGHT_DELETE)) boxes |= RIGHT_LOOKUP | RIGHT_READ;
    } else {
        boxes &= static_cast<TIMAPRights>(~right);
        if (right & RIGHT_LOOKUP) boxes &= static_cast<TIMAPRights>(~RIGHT_READ);
        if (right & (RIGHT_LOOKUP | RIGHT_READ))
            boxes &= static_cast<TIMAPRights>(~(RIGHT_INSERT | RIGHT_DELETE));
    }
    return boxes;
}

TIMAPRights MergeBoxRights(TIMAPRights old, TIMAPRights boxes) {
    return static_cast<TIMAPRights>((old & KEPT_RIGHTS) | (boxes & BOX_RIGHTS));
}

TIMAPRights RightsToSend(TIMAPRights rights) {
    if (rights & (RIGHT_INSERT | RIGHT_DELETE)) rights |= RIGHT_SEEN | RIGHT_WRITE;
    return rights;
}

TIMAPRights GrantedRights(TIMAPRights rights) {
    TIMAPRights boxes = 0;
    for (TIMAPRights right :
         {RIGHT_LOOKUP, RIGHT_READ, RIGHT_INSERT, RIGHT_DELETE, RIGHT_CREATE, RIGHT_ADMINISTER}) {
        if (rights & right) boxes = TickRightsBox(boxes, right, true);
    }
    return RightsToSend(MergeBoxRights(rights, boxes));
}

}  // namespace fernlink
