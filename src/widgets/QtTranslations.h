#pragma once

class QCoreApplication;
class QTranslator;

namespace oruk::gui {

// Qt's own Traditional Chinese texts (file chooser, print dialog, message-box buttons, the context
// menus of text boxes), so the dialogs Qt draws speak the workstation's language. Returns the
// installed translator (owned by the application), or nullptr when Qt's translation files are
// absent: the dialogs then stay in English and nothing else changes.
QTranslator* InstallQtTranslations(QCoreApplication& app);

} // namespace oruk::gui
