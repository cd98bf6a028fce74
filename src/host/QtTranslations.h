#pragma once

class QCoreApplication;

namespace tilva::host {

// Makes Qt's own texts (the file dialogs, the standard buttons) French, whatever the system's
// locale: the application speaks only French. Loads Debian's qt6-translations-l10n into a
// translator owned by the application object; answers false, with a warning in the log, when
// they are not installed.
bool installQtTranslations(QCoreApplication &app);

} // namespace tilva::host
