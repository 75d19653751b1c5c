/*
 * Settles the drop action from what the drag source offers.
 */
#include "file_drop.h"

#include <QDropEvent>

namespace widgets {

bool accept_as_copy(QDropEvent* event)
{
    const Qt::DropActions offered = event->possibleActions();
    if (offered & Qt::CopyAction) {
        // Set before accept(), because the action proposed by the source may be a move.
        event->setDropAction(Qt::CopyAction);
    } else if (offered & Qt::LinkAction) {
        event->setDropAction(Qt::LinkAction);
    } else {
        event->ignore();
        return false;
    }
    event->accept();
    return true;
}

}  // namespace widgets
