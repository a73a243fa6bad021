#pragma once

#include <QStringList>

namespace tarrow {

class LinkHandOff;
class URLHandler;

// The program's own links: the handler of this process, fed by the hand-off socket and by the
// links this process was started with; on a desktop, also the scheme's registration.
void connectLinkHandling(LinkHandOff& handOff, const QStringList& startLinks);

// The handler made by connectLinkHandling (the sign-in flow sets its reset-link receiver here).
URLHandler& applicationURLHandler();

} // namespace tarrow
