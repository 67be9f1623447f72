/*
 * Lists the language files, shows a chosen file's name and author from its Info section, and on OK
 * stores that file as the language and applies it through dolingua. The constructor lays out the
 * list, the labels from kLabels and the OK button, then load fills the list. Choosing an item sets
 * chooser.langfile and run.langfilename, and OK reads chooser.langfile back. When dolingua returns
 * false the dialog stays open, though the setting is already written.
 */
#include "ui/language_chooser.h"

#include "core/texts/player_texts.h"

#include "ui/list_selection.h"
#include "ui/look.h"
#include "ui/messages.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace tarvenor::ui {
namespace {

// One label's look; the geometry is in twips, turned into pixels by twipsRect.
struct LabelDesign {
    const char* name;
    const char* caption;
    int left, top, width, height;
    double timesBoldPoints; ///< 0: the window's default font
};

// Label4 and Label5 have empty captions: they are found by name below and filled when a language
// is chosen, so their names must stay as they are. With no bold size they wrap words, and Label5
// is taller for a long author line.
constexpr std::array<LabelDesign, 7> kLabels{{
    {"Label1", "Language Files ", 240, 480, 2295, 375, 12},
    {"Label2", "Language  ", 2280, 1080, 975, 375, 9.75},
    {"Label6", ":", 3480, 1080, 255, 375, 9.75},
    {"Label4", "", 4080, 1080, 1695, 375, 0},
    {"Label3", "Author  ", 2280, 1560, 975, 375, 9.75},
    {"Label7", ":", 3480, 1560, 255, 255, 9.75},
    {"Label5", "", 4080, 1560, 1695, 735, 0},
}};

// The item keeps the file name's own bytes, while its text is converted for display; the bytes are
// what gets stored and read.
constexpr int kFileNameRole = Qt::UserRole;

} // namespace

LanguageChooser::LanguageChooser(LauncherContext& context, std::function<bool()> dolingua)
    : DialogWindow(QStringLiteral("Languages..."), 5895, 3480, QStringLiteral("chip")),
      m_context(context), m_dolingua(std::move(dolingua))
{
    setObjectName(QStringLiteral("Form3"));
    paintBackground(this, Qt::white);
    const QColor labelBackground = palette().color(QPalette::Active, QPalette::HighlightedText);

    m_languageList = new QListWidget(this);
    m_languageList->setObjectName(QStringLiteral("langlist"));
    m_languageList->setGeometry(twipsRect(240, 840, 1815, 1590));
    paintBackground(m_languageList, kLightGreen);

    for (const LabelDesign& design : kLabels) {
        auto* label = new QLabel(QString::fromUtf8(design.caption), this);
        label->setObjectName(QString::fromUtf8(design.name));
        label->setGeometry(twipsRect(design.left, design.top, design.width, design.height));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (design.timesBoldPoints > 0) {
            label->setFont(
                designFont(QStringLiteral("Times New Roman"), design.timesBoldPoints, true));
        } else {
            label->setWordWrap(true);
        }
        label->setTextFormat(Qt::PlainText);
        paintBackground(label, labelBackground);
    }
    // These lookups find the labels only through the object names in kLabels.
    m_nameLabel = findChild<QLabel*>(QStringLiteral("Label4"));
    m_authorLabel = findChild<QLabel*>(QStringLiteral("Label5"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(twipsRect(120, 2760, 5535, 495));
    ok->setAutoDefault(false);
    setTabOrder(m_languageList, ok);

    onListSelection(m_languageList, [this] { onLanguageChosen(); });
    // A double click both chooses the item and confirms it, as if OK were pressed.
    connect(m_languageList, &QListWidget::itemDoubleClicked, this, [this] {
        onLanguageChosen();
        onOkClicked();
    });
    connect(ok, &QPushButton::clicked, this, [this] { onOkClicked(); });
    useStandardPointerOnControls(this);
    load();
}

void LanguageChooser::load()
{
    for (const std::string& name : m_context.languages.names()) {
        auto* item =
            new QListWidgetItem(QString::fromUtf8(languageTextToUtf8(name)), m_languageList);
        item->setData(kFileNameRole, QByteArray::fromStdString(name));
    }
    startWithoutSelection(m_languageList);
}

void LanguageChooser::onLanguageChosen()
{
    const QListWidgetItem* item = m_languageList->currentItem();
    if (item == nullptr)
        return;
    const std::string name = item->data(kFileNameRole).toByteArray().toStdString();
    m_context.chooser.langfile = name;
    // The run's file is set on choosing, so ReadLang below and the message in onOkClicked both use
    // the chosen file.
    m_context.run.langfilename = name;
    for (auto [key, field] : {std::pair{"Name", &ChooserFields::langname},
                              std::pair{"Author", &ChooserFields::langauthor}}) {
        TextRead read = m_context.languages.ReadLang(m_context.run.langfilename, "Info", key);
        // A failed read of either key ends the program, and the labels keep their old text.
        if (read.failed) {
            endProgramWithMessage(kLanguageReadError, read.failure);
            return;
        }
        // The pointer to member stores each key's value in its own field.
        m_context.chooser.*field = std::move(read.value);
    }
    m_nameLabel->setText(QString::fromStdString(m_context.chooser.langname));
    m_authorLabel->setText(QString::fromStdString(m_context.chooser.langauthor));
}

void LanguageChooser::onOkClicked()
{
    const std::string langfile = m_context.chooser.langfile;
    // Nothing chosen: the language stays as it is, and nothing is written.
    if (langfile.empty()) {
        hide();
        return;
    }
    // A name the settings file cannot hold is refused in the chosen language's words, and the
    // dialog stays open.
    if (!SettingsFile::canStore(langfile)) {
        const Wording say = Wording::read(m_context.languages, m_context.run.langfilename);
        showMessage(this, QString::fromStdString(say(Text::ChooserNameNotStorable)));
        return;
    }
    m_context.settings.WriteIni("General", "language", langfile);
    m_context.run.langfilename = langfile;
    // The setting is written first, so it stays stored even when dolingua fails and the dialog
    // does not close.
    if (m_dolingua())
        hide();
}

} // namespace tarvenor::ui
