#include "ui/messages.h"

#include "ui/look.h"

#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace tarvenor::ui {
namespace {

MessageSink& messageSink()
{
    static MessageSink sink;
    return sink;
}

std::function<void(int)>& programEnd()
{
    static std::function<void(int)> end;
    return end;
}

} // namespace

void setMessageSink(MessageSink sink)
{
    messageSink() = std::move(sink);
}

void setProgramEnd(std::function<void(int)> end)
{
    programEnd() = std::move(end);
}

void showMessage(QWidget* parent, const QString& text)
{
    if (messageSink()) {
        messageSink()(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

void showNonBlockingMessage(QWidget* parent, const QString& text)
{
    if (messageSink()) {
        messageSink()(parent, text);
        return;
    }
    static const QString kName = QStringLiteral("RunMessage");
    constexpr int kMostShown = 3;
    auto* box =
        parent ? parent->findChild<QMessageBox*>(kName, Qt::FindDirectChildrenOnly) : nullptr;
    if (box == nullptr) {
        box = new QMessageBox(QMessageBox::NoIcon, kApplicationTitle, {}, QMessageBox::Ok, parent);
        box->setObjectName(kName);
        box->setTextFormat(Qt::PlainText);
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Every text shown so far in this window, newest first.
    QStringList texts = box->property("texts").toStringList();
    texts.prepend(text);
    while (texts.size() > kMostShown)
        texts.removeLast();
    box->setProperty("texts", texts);
    box->setText(texts.join(QStringLiteral("\n\n\u2014\n\n")));
    box->show();
    box->raise();
}

QString settingsNotSavedNotice(const WriteOutcome& failure)
{
    const char* why = nullptr;
    switch (failure.problem) {
    case SaveProblem::NoPermission:
        why = "Tarvenor keeps its settings in its own program folder, so that folder must be one "
              "you can write to. Move the folder into your home folder, for example, to keep your "
              "settings from one run to the next.";
        break;
    case SaveProblem::DiskFull:
        why = "The disk that holds the program folder is full. Free some space on it; your "
              "settings are saved again at the next Run.";
        break;
    case SaveProblem::ReadOnlyMedium:
        why = "The program folder is on a read-only medium, so your choices last until Tarvenor "
              "is closed.";
        break;
    case SaveProblem::Busy:
        why = "Another Tarvenor was saving its settings in the same folder and did not finish in "
              "time. Your choices were used for this game; the next Run saves them again.";
        break;
    case SaveProblem::None:
    case SaveProblem::Other:
        why = "Your choices were used for this game; the next Run tries to save them again.";
        break;
    }
    return QStringLiteral("Your settings could not be saved: %1\n\n%2")
        .arg(QString::fromStdString(failure.failure), QString::fromUtf8(why));
}

void endProgramWithMessage(std::string_view message, std::string_view detail)
{
    std::fprintf(stderr, "tarvenor: %s: %s\n", std::string(message).c_str(),
                 std::string(detail).c_str());
    showMessage(nullptr, toQString(message));
    if (programEnd()) {
        programEnd()(EXIT_FAILURE);
        return;
    }
    // At once: no window's close handling runs, and every setting is already on disk whole.
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace tarvenor::ui
