// Qt's own texts (message box buttons, file dialogs, context menus) in Chinese.
#pragma once

class QCoreApplication;

namespace lumitrel {

// Loads Qt's Simplified Chinese translation into the application; false
// when it is not installed (the texts then stay English).
bool installQtChinese(QCoreApplication& app);

}  // namespace lumitrel
