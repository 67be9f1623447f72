#pragma once

#include "ui/dialog_window.h"
#include "ui/launcher_context.h"

#include <functional>

class QLabel;
class QListWidget;

namespace tarvenor::ui {

/// The language chooser: lists lang/*.dat, shows each file's name and author, and on OK makes
/// the selected file the language of the launcher.
class LanguageChooser : public DialogWindow {
    Q_OBJECT
public:
    /// dolingua re-applies the captions of the current language file.
    LanguageChooser(LauncherContext& context, std::function<bool()> dolingua);

    /// A selection in the list, by mouse or keyboard.
    void onLanguageChosen();
    /// OK: stores, applies and hides.
    void onOkClicked();

private:
    void load();

    LauncherContext& m_context;
    std::function<bool()> m_dolingua;
    QListWidget* m_languageList = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_authorLabel = nullptr;
};

} // namespace tarvenor::ui
