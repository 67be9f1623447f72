#pragma once

#include "dialog_window.h"
#include "launcher_context.h"

#include <functional>

class QLabel;
class QListWidget;

namespace tarvenor::ui {

/// The language chooser: lists lang/*.dat, shows each file's name and author, and on OK makes
/// the selected file the language of the launcher.
class Form3 : public DialogWindow {
    Q_OBJECT
public:
    /// dolingua re-applies the captions of the current language file.
    Form3(LauncherContext& context, std::function<bool()> dolingua);

    /// A selection in the list, by mouse or keyboard.
    void onLanglistClick();
    /// OK: stores, applies and hides.
    void onCommand1Click();

private:
    void load();

    LauncherContext& m_context;
    std::function<bool()> m_dolingua;
    QListWidget* m_langlist = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_authorLabel = nullptr;
};

} // namespace tarvenor::ui
